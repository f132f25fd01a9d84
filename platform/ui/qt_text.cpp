#include "platform/ui/qt_text.h"

#include <QByteArray>

namespace platform {

QString ToQString(const Cp932String& text) {
  // Damaged book text shows its broken bytes as U+FFFD rather than failing
  // the screen; written back it is refused by FromQString.
  const std::string utf8 = Cp932ToUtf8ForDisplay(text.bytes());
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

Cp932String FromQString(const QString& text) {
  // Qt turns a lone surrogate into '?' on the way to UTF-8; refuse it first.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      throw ECp932ConversionError("the text holds a broken character (a lone UTF-16 surrogate)");
    }
  }
  const QByteArray utf8 = text.toUtf8();
  return Cp932String(Utf8ToCp932(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
}

QString CaptionText(std::string_view utf8) {
  return ToQString(Cp932String::FromUtf8(utf8));
}

}  // namespace platform
