/*
 * Turns prepared pages of plain texts, lines and shapes into compact bytes and back. Write splits
 * each item into the look it shares with other rows and what is its own: place, size, printed text
 * and broken lines. The look is serialised into a key; each new key gets a number and one stripped
 * object kept in shared_, and the item's bytes carry only the number. Read copies the numbered
 * object and fills in the item's own parts, so bytes can be read only with the shared objects of
 * the instance that wrote them. Values are raw memory without tags, so both sides must keep the
 * same order and types.
 */
#include "platform/report/report_page_bytes.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "platform/report/report_error.h"
#include "platform/report/report_objects.h"

namespace platform {

namespace {

// Stands first in each key, so that objects of different kinds never share one.
enum class TItemKind : std::uint8_t { Text = 1, Line = 2, Shape = 3 };

// What an item's bytes hold besides its place down the page and its text.
constexpr std::uint8_t kSized = 1;     // a size of its own
constexpr std::uint8_t kMoved = 2;     // a place across the page
constexpr std::uint8_t kMeasured = 4;  // its line and text heights

// Copies the value's memory as it is, so T must be trivially copyable; strings go in as a length
// and their bytes.
template <typename T>
void Put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
void Put(QByteArray& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutBytes(QByteArray& out, const char* bytes, std::uint32_t size) {
  Put(out, size);
  out.append(bytes, size);
}

// Goes field by field, so that filler bytes between a struct's fields cannot get into the key and
// make equal pens look different.
void PutPen(std::string& out, const TReportPen& pen) {
  Put(out, pen.Width);
  Put(out, pen.Color);
  Put(out, pen.Style);
}

// What a text shares with the other rows of its object: all but its place,
// size and what it prints.
void PutShared(std::string& out, const TReportText& text) {
  // A field that affects drawing has to be in this key or be stored with each item. Otherwise two
  // texts differing only in it would share a number, and the second would be read back with the
  // look of the first.
  Put(out, TItemKind::Text);
  // The length keeps the name's end from running into the next field, so different texts cannot
  // give the same key.
  Put(out, static_cast<std::uint32_t>(text.Font.Name.size()));
  out.append(text.Font.Name);
  Put(out, text.Font.Size);
  Put(out, text.Font.Bold);
  Put(out, text.Font.Italic);
  Put(out, text.Font.Underline);
  Put(out, text.Font.Color);
  Put(out, text.HAlign);
  Put(out, text.VAlign);
  Put(out, text.WordWrap);
  Put(out, text.Vertical);
  Put(out, text.Sideways);
  Put(out, text.Frame.Left);
  Put(out, text.Frame.Top);
  Put(out, text.Frame.Right);
  Put(out, text.Frame.Bottom);
  PutPen(out, text.Frame.Pen);
  Put(out, text.Filled);
  Put(out, text.FillColor);
  // Four doubles without gaps between them, so the struct can go in whole.
  Put(out, text.Padding);
  Put(out, text.Stretch);
  Put(out, text.Visible);
  Put(out, text.Enabled);
}

void PutShared(std::string& out, const TReportLine& line) {
  Put(out, TItemKind::Line);
  PutPen(out, line.Pen);
  Put(out, line.Visible);
  Put(out, line.Enabled);
}

void PutShared(std::string& out, const TReportShape& shape) {
  Put(out, TItemKind::Shape);
  Put(out, shape.Shape);
  PutPen(out, shape.Pen);
  Put(out, shape.Filled);
  Put(out, shape.FillColor);
  Put(out, shape.Visible);
  Put(out, shape.Enabled);
}

// Reads what Put wrote, in the same order; a read past the end is refused.
class TBytesReader {
 public:
  // Keeps pointers into the array, not a copy: the array must outlive the reader and what GetBytes
  // returns.
  explicit TBytesReader(const QByteArray& bytes) : at_(bytes.constData()), end_(at_ + bytes.size()) {}
  template <typename T>
  T Get() {
    T value;
    // Copied with memcpy because values are not aligned: after a one-byte flag a double may start
    // at an odd address.
    std::memcpy(&value, Take(sizeof value), sizeof value);
    return value;
  }
  std::pair<const char*, std::uint32_t> GetBytes() {
    const auto size = Get<std::uint32_t>();
    return {Take(size), size};
  }
  bool AtEnd() const { return at_ == end_; }

 private:
  const char* Take(std::size_t size) {
    // Compares with the bytes left before moving, since adding a large size to at_ first could run
    // past the buffer.
    if (static_cast<std::size_t>(end_ - at_) < size) throw EReportError(ReportMessage(SReportOutputError, {"spool", "読めません"}));
    const char* taken = at_;
    at_ += size;
    return taken;
  }
  const char* at_;
  const char* end_;
};

}  // namespace

TReportPageBytes::TReportPageBytes() = default;
TReportPageBytes::~TReportPageBytes() = default;

// Returns false at the first item of another kind and leaves bytes untouched, as the page is built
// in out and moved over at the end. Looks numbered before that stay in shared_.
bool TReportPageBytes::Write(const TPreparedPage& page, QByteArray& bytes) {
  QByteArray out;
  Put(out, page.Width);
  Put(out, page.Height);
  Put(out, static_cast<std::uint32_t>(page.Items.size()));
  for (const TPreparedItem& item : page.Items) {
    const TReportPrintable& object = *item.Object;
    // Only these exact kinds: a kind derived from them may draw otherwise.
    const std::type_info& type = typeid(object);
    scratch_.clear();
    std::shared_ptr<TReportPrintable> shared;
    const auto* text = type == typeid(TReportText) ? static_cast<const TReportText*>(&object) : nullptr;
    if (text != nullptr) {
      PutShared(scratch_, *text);
    } else if (type == typeid(TReportLine)) {
      PutShared(scratch_, static_cast<const TReportLine&>(object));
    } else if (type == typeid(TReportShape)) {
      PutShared(scratch_, static_cast<const TReportShape&>(object));
    } else {
      return false;
    }
    // The number offered is the index push_back takes below, so numbers_ and shared_ must grow
    // together: with two looks kept, a new one gets number 2.
    auto [found, added] = numbers_.try_emplace(scratch_, static_cast<std::uint32_t>(shared_.size()));
    if (added) {
      // The shared parts, kept as an object of the kind whose copies each
      // item's own parts complete.
      std::shared_ptr<TReportPrintable> kept = object.Copy();
      if (text != nullptr) {
        auto& kept_text = static_cast<TReportText&>(*kept);
        // Kind Text with resolved_ false makes PrintedText() return Text, which is where Read puts
        // the printed string.
        kept_text.Kind = TReportTextKind::Text;
        kept_text.Text = Cp932String();
        kept_text.resolved_ = false;
        kept_text.resolved_text_ = Cp932String();
        kept_text.resolved_number_.reset();
        kept_text.resolved_date_.reset();
        kept_text.lines_.clear();
        kept_text.line_height_ = 0;
        kept_text.text_height_ = 0;
        // The kept object needs neither the expression nor the field: its text comes from the
        // bytes, and it must not point into the data of a run.
        kept_text.compiled_.reset();
        kept_text.field_ = nullptr;
      }
      shared_.push_back(std::move(kept));
    }
    // Most items stand where their band puts them, at their object's own
    // size, with no text of their own height: what is as the shared parts
    // have it is left out.
    const TReportPrintable& kept = *shared_[found->second];
    // Compared with the first item that had this look: for rows 20, 20 and 35 high, only the third
    // stores its size.
    const bool sized = std::memcmp(&object.Size, &kept.Size, sizeof object.Size) != 0;
    const bool moved = item.OffsetX != 0;
    const bool measured = text != nullptr && (text->line_height_ != 0 || text->text_height_ != 0);
    Put(out, found->second);
    // A text with its own size and measured heights gets 1 | 4 = 5. The values follow in the order
    // Read takes them: OffsetX, OffsetY, size, then the heights after the text.
    Put(out, static_cast<std::uint8_t>((sized ? kSized : 0) | (moved ? kMoved : 0) | (measured ? kMeasured : 0)));
    if (moved) Put(out, item.OffsetX);
    Put(out, item.OffsetY);
    if (sized) Put(out, object.Size);
    if (text == nullptr) continue;
    const std::string& printed = text->PrintedText().bytes();
    PutBytes(out, printed.data(), static_cast<std::uint32_t>(printed.size()));
    if (measured) {
      Put(out, text->line_height_);
      Put(out, text->text_height_);
    }
    // Lines are stored as already broken, in UTF-16 units of two bytes, so Read needs no font to
    // wrap them again.
    Put(out, static_cast<std::uint32_t>(text->lines_.size()));
    for (const QString& line : text->lines_)
      PutBytes(out, reinterpret_cast<const char*>(line.constData()), static_cast<std::uint32_t>(line.size() * sizeof(QChar)));
  }
  bytes = std::move(out);
  return true;
}

TPreparedPage TReportPageBytes::Read(const QByteArray& bytes) const {
  TBytesReader in(bytes);
  TPreparedPage page;
  page.Width = in.Get<double>();
  page.Height = in.Get<double>();
  const auto count = in.Get<std::uint32_t>();
  page.Items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto number = in.Get<std::uint32_t>();
    // With three objects kept, only the numbers 0 to 2 are valid.
    if (number >= shared_.size()) throw EReportError(ReportMessage(SReportOutputError, {"spool", "読めません"}));
    // A copy, so that filling in this item leaves the kept object as it was for the next one.
    std::shared_ptr<TReportPrintable> object = shared_[number]->Copy();
    TPreparedItem& item = page.Items.emplace_back();
    const auto flags = in.Get<std::uint8_t>();
    // Without the flag OffsetX must start out as 0, the one value Write leaves out.
    if ((flags & kMoved) != 0) item.OffsetX = in.Get<double>();
    item.OffsetY = in.Get<double>();
    if ((flags & kSized) != 0) object->Size = in.Get<TPrintableSize>();
    if (auto* text = dynamic_cast<TReportText*>(object.get())) {
      const auto [printed, printed_size] = in.GetBytes();
      text->Text = Cp932String(std::string(printed, printed_size));
      if ((flags & kMeasured) != 0) {
        text->line_height_ = in.Get<double>();
        text->text_height_ = in.Get<double>();
      }
      const auto lines = in.Get<std::uint32_t>();
      text->lines_.reserve(lines);
      for (std::uint32_t l = 0; l < lines; ++l) {
        const auto [line, line_size] = in.GetBytes();
        // The size is in bytes: 4 bytes make a line of 2 characters, left uninitialised because
        // the copy below fills them all.
        QString& kept = text->lines_.emplace_back(static_cast<qsizetype>(line_size / sizeof(QChar)), Qt::Uninitialized);
        std::memcpy(kept.data(), line, static_cast<std::size_t>(kept.size()) * sizeof(QChar));
      }
    }
    item.Object = std::move(object);
  }
  // Bytes left over mean that the reading got out of step with the writing, so the page is
  // refused.
  if (!in.AtEnd()) throw EReportError(ReportMessage(SReportOutputError, {"spool", "読めません"}));
  return page;
}

}  // namespace platform
