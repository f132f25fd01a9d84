#pragma once
// The cursor's side of an index: the descent path, the key comparison and the
// root-to-leaf descents that insert, remove, find and check keys. A data
// cursor owns one as its index position (TCursorIndexPosition), which
// supplies the virtual questions; the B-tree pages call back through it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kura {

class TIndexFile;
class TPage;

inline constexpr int kMaxIndexLevels = 64;

// A descent from the root: per level (1 is the root) the number of the parent
// page (0 at level 1) and a position in the page of that level.
struct TIndexPath {
  std::uint8_t Level = 1;
  std::array<std::uint32_t, kMaxIndexLevels> Pages{};
  std::array<std::uint32_t, kMaxIndexLevels> Positions{};

  std::uint32_t& Parent() { return Pages[Level - 1]; }
  std::uint32_t& Position() { return Positions[Level - 1]; }
  void Clear() {
    Level = 1;
    Pages.fill(0);
    Positions.fill(0);
  }
};

class TIndexCursor {
 public:
  virtual ~TIndexCursor() = default;

  // The slot (0 to 32) of the index the page operations work on.
  virtual std::uint8_t GetActiveIndexNumber() const = 0;
  // Compares two keys of the active index over `length` bytes: -1, 0 or 1.
  virtual int CompareKeys(const std::uint8_t* a, const std::uint8_t* b,
                          std::uint16_t length) = 0;
  // How CompareKeys orders keys: when it is a plain unsigned byte comparison
  // (reversed or not), a compressed leaf can be searched without rebuilding
  // its keys.
  enum class TKeyOrder : std::uint8_t { Custom, Bytes, ReversedBytes };
  virtual TKeyOrder KeyOrder() const { return TKeyOrder::Custom; }
  // Asked before a page is read from disk while strict change detection is
  // off: true when another program changed the table and the cursor has
  // repositioned itself (the page read is then abandoned).
  virtual bool BeginRead() = 0;
  // The log hook of verification and repair.
  virtual void DoLog(const std::string& message) = 0;
  // Records in the data file, deleted ones included.
  virtual std::uint32_t GetPhysicalRecordCount() = 0;
  virtual TIndexFile* GetIndexFile() = 0;

  // Whether the active index holds a key equal to `key`.
  bool FindExactKey(const std::uint8_t* key);
  // As FindExactKey, for a key about to be inserted: when the key is not
  // there, the descent's pages stay pinned with their positions, so that the
  // InsertKey of the same key in the same index that follows (before any
  // other change of the trees) walks no page again. ForgetInsertPath lets
  // them go when no insert came.
  bool FindKeyBeforeInsert(const std::uint8_t* key);
  void ForgetInsertPath();
  // Adds a key with its record number, keeping the subtree counts.
  void InsertKey(const std::uint8_t* key, std::uint32_t number);
  // Removes a key; a key that is not there means the index is corrupt.
  void RemoveKey(const std::uint8_t* key);
  // Whether the key is found through parent keys that match their children
  // and names record `number`.
  bool KeyPointsToRecord(const std::uint8_t* key, std::uint32_t number);
  // Whether the subtree under the page is sound: every child starts with its
  // parent's key and every leaf names records of the data file.
  // With `key_count`, the number of keys in the leaves below is returned
  // there.
  bool VerifyIndexSubtree(std::uint32_t page_number, const std::uint8_t* expected_first_key,
                          std::uint32_t* key_count = nullptr);

  TIndexPath IndexPath;

 private:
  // The descent FindKeyBeforeInsert kept: a pinned page and the position of
  // the last entry not above the key, per level from the root.
  struct TKeptInsertPath {
    std::array<TPage*, kMaxIndexLevels> Pages{};
    std::array<std::uint32_t, kMaxIndexLevels> Positions{};
    int Levels = 0;
    std::uint8_t Slot = 0;
    std::vector<std::uint8_t> Key;
    // The index file's tree generation when the path was kept.
    std::uint64_t Generation = 0;
  };

  // The pages from the root down to the last leaf of one index, as the
  // last insert that went past the end of that leaf left them: keys that
  // arrive in ascending order (entry numbers, record numbers) go there one
  // after another without a descent. Not held: used only while the index
  // file shows the generation and the slot's edit count they were taken
  // with, i.e. while no page of that index changed and none left the cache.
  static constexpr int kRightEdgeLevels = 8;
  struct TRightEdge {
    const TIndexFile* File = nullptr;
    std::uint64_t Generation = 0;
    std::uint64_t Edits = 0;
    int Levels = 0;
    std::array<TPage*, kRightEdgeLevels> Pages{};
  };

  bool KeyLeadsToRecord(const std::uint8_t* key, std::uint32_t number);
  // The remembered last leaf of the active index, when it is still valid
  // and the key sorts after its last entry and fits without a split;
  // nullptr otherwise.
  TRightEdge* RightEdgeFor(TIndexFile* file, std::uint8_t slot, const std::uint8_t* key);
  // Inserts the key at the end of the remembered last leaf.
  void AppendAtRightEdge(TIndexFile* file, TRightEdge& edge, const std::uint8_t* key,
                         std::uint32_t number);
  // Remembers the pages of an insert's descent when it went past the end of
  // the last leaf without a split, else forgets the slot's pages.
  // `generation` is the file's generation before the descent began.
  void NoteInsertPath(TIndexFile* file, std::uint8_t slot, TPage* const* pages,
                      const std::uint32_t* positions, int levels, std::uint16_t leaf_count_before,
                      std::uint64_t generation);
  // Takes the kept path when it was kept for `key` in the active index;
  // false (and the path let go) otherwise.
  bool TakeInsertPath(const std::uint8_t* key, std::uint16_t key_size);

  TKeptInsertPath kept_insert_;
  std::vector<TRightEdge> right_edges_;
};

}  // namespace kura
