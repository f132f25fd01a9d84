#pragma once
// One open BLOB of a cursor: the whole value in memory, loaded from its
// block chain when opened, changed in memory and written back to the chain
// when the record is posted.

#include <cstdint>
#include <vector>

namespace kura {

class TBlobBuffer;
class TBlobCursor;

// Where an open BLOB's value is read from and written to: the block chains
// of the table's BLOB file, or the server of a remote cursor. The cursor's
// side names its store once, so that a BLOB's work reads as one road.
class TBlobValueStore {
 public:
  virtual ~TBlobValueStore() = default;
  virtual void Load(TBlobBuffer& blob) = 0;
  virtual void Save(TBlobBuffer& blob) = 0;
  virtual void Free(TBlobBuffer& blob) = 0;
};

// The store of a local cursor: the table's block chains.
TBlobValueStore& BlobChainStore();
// The store of a remote cursor: the server's reply and the request.
TBlobValueStore& BlobServerStore();

class TBlobBuffer {
 public:
  explicit TBlobBuffer(TBlobCursor* cursor) : cursor_(cursor) {}
  TBlobBuffer(const TBlobBuffer&) = delete;
  TBlobBuffer& operator=(const TBlobBuffer&) = delete;

  TBlobCursor* GetCursor() const { return cursor_; }

  bool IsModified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  std::uint32_t GetBlobID() const { return blob_id_; }
  void SetBlobID(std::uint32_t id) { blob_id_ = id; }
  std::uint32_t GetRecordNumber() const { return record_number_; }
  void SetRecordNumber(std::uint32_t number) { record_number_ = number; }
  std::uint16_t GetFieldNumber() const { return field_number_; }
  void SetFieldNumber(std::uint16_t number) { field_number_ = number; }
  std::uint32_t GetFirstBlock() const { return first_block_; }
  void SetFirstBlock(std::uint32_t number) { first_block_ = number; }
  // Set and read by the cursor only.
  std::uint8_t GetOpenMode() const { return open_mode_; }
  void SetOpenMode(std::uint8_t mode) { open_mode_ = mode; }
  std::uint8_t GetInternal() const { return internal_; }
  void SetInternal(std::uint8_t internal) { internal_ = internal; }
  std::uint32_t GetRemoteHandle() const { return remote_handle_; }
  void SetRemoteHandle(std::uint32_t handle) { remote_handle_ = handle; }

  std::uint16_t UseCount() const { return use_count_; }
  void AddUse() { ++use_count_; }
  // Returns the uses left.
  std::uint16_t RemoveUse() { return use_count_ > 0 ? --use_count_ : 0; }

  std::uint32_t GetSize() const { return static_cast<std::uint32_t>(data_.size()); }
  // Exactly `size` bytes, new ones zero; modified when the size changes.
  void SetSize(std::uint32_t size);
  std::uint8_t* GetData() { return data_.data(); }
  const std::uint8_t* GetData() const { return data_.data(); }
  // The value as it was when KeepOriginal copied it.
  const std::uint8_t* GetOriginalData() const { return original_.data(); }
  std::uint32_t GetOriginalSize() const { return static_cast<std::uint32_t>(original_.size()); }
  void KeepOriginal() { original_ = data_; }

  // Reads the value from its chain (local) or from the server's reply:
  // the cursor's BLOB store decides.
  void Load();
  // Writes the value over its chain, reusing the old blocks first, then
  // free ones, then new ones; the surplus of a longer old value is freed.
  void Save();
  // Gives the value's blocks back to the free chain.
  void Free();

 private:
  friend class TBlobChainStore;
  friend class TBlobServerStore;

  void LoadLocal();
  bool TryLoadLocal();
  void LoadRemote();
  void SaveLocal();
  void FreeLocal();
  void SendRemote(bool with_data);

  TBlobCursor* cursor_;
  bool modified_ = false;
  std::uint32_t blob_id_ = 0;
  std::uint32_t record_number_ = 0;
  std::uint16_t field_number_ = 0;
  std::uint32_t first_block_ = 0;
  std::vector<std::uint8_t> data_;
  std::vector<std::uint8_t> original_;
  std::uint8_t open_mode_ = 0;
  std::uint8_t internal_ = 0;
  std::uint16_t use_count_ = 0;
  std::uint32_t remote_handle_ = 0;
};

}  // namespace kura
