/*
 * Reads a JSON report layout into a TReport, going down from the layout to its pages, their bands
 * and the objects on them. Fonts are handed down by copy: each level starts from the font above it
 * and changes only what its own "font" names. Links that registered object types ask for run when
 * their band is complete, and names that point to other bands or pages are checked once all pages
 * are read, since they may point forward. Whatever cannot be read ends in an EReportError with the
 * layout's source and the place, so a caller gets a whole report or none.
 */
#include "platform/report/report_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/report/report_error.h"
#include "platform/report/report_object_types.h"

namespace platform {

namespace {

// Holds what the nested Read methods share: the source name for messages, the folder for pictures
// and the queue of work for the band being read. The report itself is passed down as an argument
// and belongs to Read until it is returned.
class ReportLayoutReader {
 public:
  ReportLayoutReader(std::string source, std::string folder)
      : source_(std::move(source)), folder_(std::move(folder)) {}

  // The report is built in a local unique_ptr, so a failure at any depth discards the part already
  // built.
  std::unique_ptr<TReport> Read(std::string_view json) {
    QJsonParseError error;
    // The bytes are copied by their length, so `json` needs no terminating zero.
    QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (document.isNull())
      Fail("JSON の誤り (" + std::to_string(error.offset) + " バイト目): " +
           error.errorString().toStdString());
    // An array at the top is valid JSON too, so a parsed document still has to be checked for
    // being an object.
    if (!document.isObject()) Fail("最上位がオブジェクトではありません");
    QJsonObject root = document.object();
    CheckKeys(root, "レイアウト", {"name", "font", "pages"});
    auto report = std::make_unique<TReport>();
    report->Name = root.value("name").toString().toStdString();
    report->FileName = source_;
    // Without a "font" key, TReportFont's own defaults are what the pages inherit.
    TReportFont font;
    if (root.contains("font")) ReadFont(root.value("font"), font, "レイアウト");
    // ArrayOf returns an empty array for an absent key, so a layout without "pages" and one with
    // an empty list end in the same error.
    const QJsonArray pages = ArrayOf(root, "pages", "レイアウト");
    if (pages.isEmpty()) Fail("ページがありません");
    for (const QJsonValue& page : pages) ReadPage(page, *report, font);
    // Has to follow the page loop: a sub-report may name a page that stands later in the layout.
    CheckBandNames(*report);
    return report;
  }

 private:
  // Being [[noreturn]], it may end a function that returns a value, as Length and BookText do, and
  // code after a failed check can rely on the condition.
  [[noreturn]] void Fail(const std::string& what) const {
    throw EReportError(ReportMessage(SReportLayoutInvalid, {source_, what}));
  }

  static std::string Quoted(const std::string& name) { return "「" + name + "」"; }

  // A syntax error in an expression is the layout's error.
  void CheckExpression(const std::string& expression, const std::string& owner) const {
    try {
      // Built only to have its text parsed and then dropped. It is not bound, so datasets, fields
      // or variables that do not exist are not noticed here.
      TReportExpression check(expression, owner);
    } catch (const EReportError& error) {
      Fail(error.what());
    }
  }

  // Refuses any key outside the list, so that a misspelt one such as "heigth" stops the load
  // instead of being silently ignored. Keys are compared exactly, including their case.
  void CheckKeys(const QJsonObject& object, const std::string& where,
                 std::initializer_list<const char*> keys) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool known = false;
      for (const char* key : keys) known = known || it.key() == QLatin1String(key);
      if (!known) Fail(where + ": 項目" + Quoted(it.key().toStdString()) + "は使えません");
    }
  }

  // The same check over two lists built as vectors: the keys common to all objects, and those of
  // the type, which for a registered type are known only at run time.
  void CheckKeys(const QJsonObject& object, const std::string& where, const std::vector<std::string>& keys,
                 const std::vector<std::string>& more_keys) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      const std::string key = it.key().toStdString();
      bool known = false;
      for (const auto* list : {&keys, &more_keys}) {
        for (const std::string& name : *list) known = known || key == name;
      }
      if (!known) Fail(where + ": 項目" + Quoted(key) + "は使えません");
    }
  }

  // The keys every object may carry.
  static const std::vector<std::string>& CommonKeys() {
    static const std::vector<std::string> keys = {"type",   "name",    "left",   "top",
                                                  "width",  "height",  "visible", "enabled"};
    return keys;
  }

  // The keys of text, field and expr objects besides the common ones.
  static const std::vector<std::string>& TextKeys() {
    // Registered types that set TextKeys accept these as well, so a key added here has to be
    // handled in ReadText, which serves both.
    static const std::vector<std::string> keys = {
        "text",   "dataset", "field",    "expr",       "font",   "align",   "valign",
        "wordWrap", "vertical", "sideways", "frame",   "fill",   "hideZeros", "format",
        "dateFormat", "gap",  "padding",  "stretch",  "continuedSuffix"};
    return keys;
  }

  // What a registered object type reads its object through.
  class RegisteredObjectReader : public TReportObjectReader {
   public:
    // Keeps references to the layout reader, the JSON object and the band's font, so it is valid
    // only during the ReadObject call that creates it; `where` is held by value.
    RegisteredObjectReader(ReportLayoutReader& layout, const QJsonObject& object, const TReportFont& band_font,
                           std::string where)
        : layout_(layout), object_(object), band_font_(band_font), where_(std::move(where)) {}

    const QJsonObject& Json() const override { return object_; }
    const std::string& Where() const override { return where_; }
    [[noreturn]] void Fail(const std::string& what) const override { layout_.Fail(where_ + ": " + what); }
    // The fallback is for an absent key only. A key that is present but holds no readable length
    // is an error; Number and Flag follow the same rule.
    double Length(const char* key, double fallback) const override {
      return object_.contains(key) ? layout_.Length(object_.value(key), where_) : fallback;
    }
    double Number(const char* key, double fallback) const override {
      return object_.contains(key) ? layout_.Number(object_.value(key), where_ + ": " + Quoted(key)) : fallback;
    }
    bool Flag(const char* key, bool fallback) const override { return layout_.Flag(object_, key, fallback, where_); }
    std::string Text(const char* key) const override { return layout_.Text(object_, key, where_); }
    // Accepts numbers among the texts and writes them with up to 15 significant digits, so 0.1
    // becomes "0.1" and 12 becomes "12". An absent key gives an empty list; other kinds of
    // element, null included, are errors.
    std::vector<std::string> Texts(const char* key) const override {
      std::vector<std::string> texts;
      for (const QJsonValue& value : layout_.ArrayOf(object_, key, where_)) {
        if (value.isString()) texts.push_back(value.toString().toStdString());
        else if (value.isDouble()) texts.push_back(QString::number(value.toDouble(), 'g', 15).toStdString());
        else layout_.Fail(where_ + ": " + Quoted(key) + "の要素が文字列でも数値でもありません");
      }
      return texts;
    }
    // Leaves `pen` as the caller set it when the key is absent.
    void Pen(const char* key, TReportPen& pen) const override {
      if (object_.contains(key)) layout_.ReadPen(object_.value(key), pen, where_ + "の" + key);
    }
    // Hands the object to the layout's own text reading, starting from the band's font. The keys
    // were checked before the type's Read began, so a type that calls this needs TextKeys set for
    // a layout to use them.
    void ReadText(TReportText& text, TReportTextKind kind) const override {
      layout_.ReadText(object_, kind, text, band_font_, where_);
    }
    // Queues `work` until ReadBand has read all objects of the band. This reader is gone by then,
    // so the work must not hold on to it or its JSON object; it gets the page and the band as
    // arguments instead.
    void AfterBand(std::function<void(TReportPage& page, TReportBand& band)> work) const override {
      layout_.after_band_.push_back(std::move(work));
    }

   private:
    ReportLayoutReader& layout_;
    const QJsonObject& object_;
    const TReportFont& band_font_;
    std::string where_;
  };

  // An absent key counts as an empty list, but an explicit null is not an array and fails.
  QJsonArray ArrayOf(const QJsonObject& object, const char* key, const std::string& where) const {
    QJsonValue value = object.value(key);
    if (value.isUndefined()) return QJsonArray();
    if (!value.isArray()) Fail(where + ": " + Quoted(key) + "が配列ではありません");
    return value.toArray();
  }

  QJsonObject ObjectOf(const QJsonValue& value, const std::string& where) const {
    if (!value.isObject()) Fail(where + "がオブジェクトではありません");
    return value.toObject();
  }

  // A length: a number of report units, or a text in millimetres ("12mm").
  double Length(const QJsonValue& value, const std::string& where) const {
    // A bare number is taken as report units. "12mm" and "12 mm" both lose the unit and the
    // spaces, and 12 is converted by MmToReportUnits. A text without "mm", such as "12", falls
    // through to the error below.
    if (value.isDouble()) return value.toDouble();
    if (value.isString()) {
      QString text = value.toString().trimmed();
      if (text.endsWith(QLatin1String("mm"))) {
        bool ok = false;
        double mm = text.chopped(2).trimmed().toDouble(&ok);
        if (ok) return MmToReportUnits(mm);
      }
    }
    Fail(where + ": 長さ" + Quoted(value.toVariant().toString().toStdString()) + "を読めません");
  }

  double Number(const QJsonValue& value, const std::string& where) const {
    if (!value.isDouble()) Fail(where + "が数値ではありません");
    return value.toDouble();
  }

  // Only true and false are accepted; 0, 1 or "true" in quotes is an error, not a guess.
  bool Flag(const QJsonObject& object, const char* key, bool fallback, const std::string& where) const {
    QJsonValue value = object.value(key);
    if (value.isUndefined()) return fallback;
    if (!value.isBool()) Fail(where + ": " + Quoted(key) + "が true か false ではありません");
    return value.toBool();
  }

  // An absent key and an empty text give the same result, so callers treat an empty return as "not
  // given".
  std::string Text(const QJsonObject& object, const char* key, const std::string& where) const {
    QJsonValue value = object.value(key);
    if (value.isUndefined()) return std::string();
    if (!value.isString()) Fail(where + ": " + Quoted(key) + "が文字列ではありません");
    return value.toString().toStdString();
  }

  // Converting while the layout loads reports a character outside CP932 together with the object
  // that holds it, before anything is printed.
  Cp932String BookText(const std::string& utf8, const std::string& where) const {
    try {
      return Cp932String::FromUtf8(utf8);
    } catch (const ECp932ConversionError&) {
      Fail(where + ": " + Quoted(utf8) + "に CP932 で表せない文字があります");
    }
  }

  // Red ends up in the high byte: "#e0e0e0" gives 0xE0E0E0. A value that is not a string reads as
  // an empty text, leaves `ok` false and so fails like a malformed colour.
  std::uint32_t Color(const QJsonValue& value, const std::string& where) const {
    QString text = value.toString();
    bool ok = false;
    std::uint32_t rgb = text.startsWith('#') && text.size() == 7 ? text.mid(1).toUInt(&ok, 16) : 0;
    if (!ok) Fail(where + ": 色" + Quoted(text.toStdString()) + "は #rrggbb ではありません");
    return rgb;
  }

  // `font` must arrive filled with the inherited font, because only the keys given are changed.
  // The flags use the current value as fallback, so "bold": false switches off a bold taken over
  // from above.
  void ReadFont(const QJsonValue& value, TReportFont& font, const std::string& where) const {
    QJsonObject object = ObjectOf(value, where + "のフォント");
    CheckKeys(object, where + "のフォント", {"name", "size", "bold", "italic", "underline", "color"});
    if (object.contains("name")) font.Name = Text(object, "name", where);
    if (object.contains("size")) font.Size = Number(object.value("size"), where + "のフォントの大きさ");
    font.Bold = Flag(object, "bold", font.Bold, where);
    font.Italic = Flag(object, "italic", font.Italic, where);
    font.Underline = Flag(object, "underline", font.Underline, where);
    if (object.contains("color")) font.Color = Color(object.value("color"), where);
  }

  // Width and colour keep the pen's present values when not given, whereas an absent style sets
  // Solid whatever the pen had before.
  void ReadPen(const QJsonValue& value, TReportPen& pen, const std::string& where) const {
    QJsonObject object = ObjectOf(value, where + "のペン");
    CheckKeys(object, where + "のペン", {"width", "color", "style"});
    if (object.contains("width")) pen.Width = Length(object.value("width"), where);
    if (object.contains("color")) pen.Color = Color(object.value("color"), where);
    std::string style = Text(object, "style", where);
    if (style.empty() || style == "solid") pen.Style = TReportPenStyle::Solid;
    else if (style == "dash") pen.Style = TReportPenStyle::Dash;
    else if (style == "dot") pen.Style = TReportPenStyle::Dot;
    else if (style == "dashDot") pen.Style = TReportPenStyle::DashDot;
    else if (style == "clear") pen.Style = TReportPenStyle::Clear;
    else Fail(where + ": 線の種類" + Quoted(style) + "はありません");
  }

  // The page is added to the report first and then filled. Settings the layout leaves out keep the
  // defaults of TReportPage.
  void ReadPage(const QJsonValue& value, TReport& report, const TReportFont& report_font) {
    QJsonObject object = ObjectOf(value, "ページ");
    std::string name = Text(object, "name", "ページ");
    std::string where = "ページ" + Quoted(name);
    CheckKeys(object, where, {"name", "paper", "orientation", "margins", "font", "bands"});
    TReportPage& page = report.AddPage(name);
    QJsonValue paper = object.value("paper");
    if (paper.isString()) {
      std::string size = paper.toString().toStdString();
      // Sizes are in millimetres with the short side as the width. Landscape is a flag of its own,
      // and the two numbers are not swapped for it here.
      if (size == "A4") page.PaperWidth = 210, page.PaperHeight = 297;
      else if (size == "A3") page.PaperWidth = 297, page.PaperHeight = 420;
      else if (size == "A5") page.PaperWidth = 148, page.PaperHeight = 210;
      else if (size == "B4") page.PaperWidth = 257, page.PaperHeight = 364;
      else if (size == "B5") page.PaperWidth = 182, page.PaperHeight = 257;
      else Fail(where + ": 用紙" + Quoted(size) + "はありません");
    } else if (paper.isArray() && paper.toArray().size() == 2) {
      page.PaperWidth = Number(paper.toArray()[0], where + "の用紙の幅");
      page.PaperHeight = Number(paper.toArray()[1], where + "の用紙の高さ");
    } else if (!paper.isUndefined()) {
      Fail(where + ": 用紙は \"A4\" などか [幅, 高さ] (mm) です");
    }
    std::string orientation = Text(object, "orientation", where);
    if (orientation == "landscape") page.Landscape = true;
    else if (!orientation.empty() && orientation != "portrait")
      Fail(where + ": 向き" + Quoted(orientation) + "はありません");
    QJsonValue margins = object.value("margins");
    // Margins are given all together or not at all, in the order left, top, right, bottom.
    if (!margins.isUndefined()) {
      if (!margins.isArray() || margins.toArray().size() != 4)
        Fail(where + ": 余白は [左, 上, 右, 下] (mm) です");
      QJsonArray m = margins.toArray();
      page.LeftMargin = Number(m[0], where + "の余白");
      page.TopMargin = Number(m[1], where + "の余白");
      page.RightMargin = Number(m[2], where + "の余白");
      page.BottomMargin = Number(m[3], where + "の余白");
    }
    // A copy, so a page's font changes reach its own bands but not the pages that follow.
    TReportFont page_font = report_font;
    if (object.contains("font")) ReadFont(object.value("font"), page_font, where);
    for (const QJsonValue& band : ArrayOf(object, "bands", where)) ReadBand(band, page, page_font);
  }

  // Checks the kind and the name before the band joins the page, then reads its settings and its
  // objects, runs the queued links and finally spreads the band's stretch to its texts.
  void ReadBand(const QJsonValue& value, TReportPage& page, const TReportFont& page_font) {
    QJsonObject object = ObjectOf(value, "バンド");
    std::string name = Text(object, "name", "バンド");
    std::string where = "バンド" + Quoted(name);
    CheckKeys(object, where, {"type", "name", "height", "visible", "startNewPage", "condition",
                              "dataset", "group", "child", "columns", "columnWidth", "font", "objects",
                              "stretch", "repeatOnNewPage", "resetPageNumbers", "frameFirstRow"});
    // The layout's spelling of each band kind. "header" and "footer" stand for the data header and
    // data footer; those of the page and of groups have longer names.
    static const std::pair<const char*, TReportBandKind> kinds[] = {
        {"title", TReportBandKind::Title},
        {"pageHeader", TReportBandKind::PageHeader},
        {"columnHeader", TReportBandKind::ColumnHeader},
        {"groupHeader", TReportBandKind::GroupHeader},
        {"masterData", TReportBandKind::MasterData},
        {"groupFooter", TReportBandKind::GroupFooter},
        {"summary", TReportBandKind::Summary},
        {"pageFooter", TReportBandKind::PageFooter},
        {"child", TReportBandKind::Child},
        {"header", TReportBandKind::DataHeader},
        {"footer", TReportBandKind::DataFooter}};
    std::string type = Text(object, "type", where);
    const TReportBandKind* kind = nullptr;
    for (const auto& entry : kinds) {
      if (type == entry.first) kind = &entry.second;
    }
    if (!kind) Fail(where + ": バンドの種類" + Quoted(type) + "はありません");
    // Child and group references find a band by its name, so each needs one, and it must be unique
    // within its page. The duplicate check has to come before AddBand, or the band would find
    // itself.
    if (name.empty()) Fail("名前のない" + type + "バンドがあります");
    if (page.FindBand(name)) Fail(where + "が二つあります");
    // A band without a height gets 0, which suits an empty child band.
    double height = object.contains("height") ? Length(object.value("height"), where) : 0;
    TReportBand& band = page.AddBand(*kind, name, height);
    band.Visible = Flag(object, "visible", true, where);
    band.StartNewPage = Flag(object, "startNewPage", false, where);
    band.Condition = Text(object, "condition", where);
    band.DataSetName = Text(object, "dataset", where);
    band.GroupName = Text(object, "group", where);
    band.ChildName = Text(object, "child", where);
    band.Stretch = Flag(object, "stretch", false, where);
    band.RepeatOnNewPage = Flag(object, "repeatOnNewPage", false, where);
    band.ResetPageNumbers = Flag(object, "resetPageNumbers", false, where);
    band.FrameFirstRow = Flag(object, "frameFirstRow", false, where);
    if (object.contains("columns")) {
      double columns = Number(object.value("columns"), where + "の列数");
      // The range is tested first so that the cast only sees values an int can hold. After that,
      // 2.5 fails because it differs from 2, while 2.0 passes.
      if (columns < 1 || columns > 100 || columns != static_cast<int>(columns))
        Fail(where + ": 列数は 1 から 100 の整数です");
      band.Columns = static_cast<int>(columns);
      // "columns": 1 is accepted on any kind of band, as it divides nothing.
      if (band.Kind != TReportBandKind::MasterData && band.Columns > 1)
        Fail(where + ": 列に分けられるのはマスターデータだけです");
    }
    if (object.contains("columnWidth")) band.ColumnWidth = Length(object.value("columnWidth"), where);
    if (band.Kind == TReportBandKind::MasterData && band.DataSetName.empty())
      Fail(where + ": データセットの名前 (dataset) がありません");
    if (band.Kind == TReportBandKind::GroupHeader && band.Condition.empty())
      Fail(where + ": グループの条件 (condition) がありません");
    // Only the syntax is tried here, with the band's name as the owner in the message.
    if (band.Kind == TReportBandKind::GroupHeader) CheckExpression(band.Condition, name);
    TReportFont band_font = page_font;
    if (object.contains("font")) ReadFont(object.value("font"), band_font, where);
    // The queue belongs to one band at a time, so it is emptied before the objects start adding to
    // it.
    after_band_.clear();
    for (const QJsonValue& item : ArrayOf(object, "objects", where))
      band.AddObject(ReadObject(item, band_font));
    // Registered objects link to others of the band by name once all are read.
    std::vector<std::function<void(TReportPage&, TReportBand&)>> links = std::move(after_band_);
    // The links run from their own list, so the queue is already empty when the first one is
    // called.
    after_band_.clear();
    for (const auto& link : links) {
      // An error thrown by a link does not know the layout, so it is thrown again with the source
      // and the band's name in front.
      try {
        link(page, band);
      } catch (const EReportError& error) {
        Fail(where + ": " + error.what());
      }
    }
    // On a stretching band every wrapped text grows with its lines.
    if (band.Stretch) {
      // Takes in objects of registered types that derive from TReportText. A wrapped text grows
      // here even if its own "stretch" is false; a text without wordWrap is left alone.
      for (const auto& printable : band.Objects) {
        if (auto* text = dynamic_cast<TReportText*>(printable.get()); text && text->WordWrap)
          text->Stretch = true;
      }
    }
  }

  // Each branch first checks the keys for its type and then creates the object; the name,
  // position, size and flags shared by all types are set at the end. Built-in type names are tried
  // first, so a registered type of the same name is not reached.
  std::shared_ptr<TReportPrintable> ReadObject(const QJsonValue& value, const TReportFont& band_font) {
    QJsonObject object = ObjectOf(value, "部品");
    std::string name = Text(object, "name", "部品");
    std::string type = Text(object, "type", "部品" + Quoted(name));
    std::string where = "部品" + Quoted(name);
    std::shared_ptr<TReportPrintable> printable;
    if (type == "text" || type == "field" || type == "expr") {
      CheckKeys(object, where, CommonKeys(), TextKeys());
      auto text = std::make_shared<TReportText>();
      ReadText(object, type == "text"    ? TReportTextKind::Text
                       : type == "field" ? TReportTextKind::Field
                                         : TReportTextKind::Expression,
               *text, band_font, where);
      printable = text;
    } else if (type == "line") {
      CheckKeys(object, where, {"type", "name", "left", "top", "width", "height", "visible",
                                "enabled", "pen"});
      auto line = std::make_shared<TReportLine>();
      if (object.contains("pen")) ReadPen(object.value("pen"), line->Pen, where);
      printable = line;
    } else if (type == "shape") {
      CheckKeys(object, where, {"type", "name", "left", "top", "width", "height", "visible",
                                "enabled", "shape", "pen", "fill"});
      auto shape = std::make_shared<TReportShape>();
      std::string kind = Text(object, "shape", where);
      if (kind.empty() || kind == "rectangle") shape->Shape = TReportShapeKind::Rectangle;
      else if (kind == "roundRectangle") shape->Shape = TReportShapeKind::RoundRectangle;
      else if (kind == "ellipse") shape->Shape = TReportShapeKind::Ellipse;
      else if (kind == "triangle") shape->Shape = TReportShapeKind::Triangle;
      else if (kind == "diamond") shape->Shape = TReportShapeKind::Diamond;
      else Fail(where + ": 図形" + Quoted(kind) + "はありません");
      if (object.contains("pen")) ReadPen(object.value("pen"), shape->Pen, where);
      // The key itself turns filling on; without it the shape stays unfilled.
      if (object.contains("fill")) {
        shape->Filled = true;
        shape->FillColor = Color(object.value("fill"), where);
      }
      printable = shape;
    } else if (type == "subreport") {
      CheckKeys(object, where, {"type", "name", "left", "top", "width", "height", "visible",
                                "enabled", "page"});
      auto subreport = std::make_shared<TReportSubReport>();
      subreport->PageName = Text(object, "page", where);
      // Only the presence of a name is checked here. Whether the page exists is left to
      // CheckBandNames, after all pages are read.
      if (subreport->PageName.empty()) Fail(where + ": サブレポートのページ (page) がありません");
      printable = subreport;
    } else if (type == "picture") {
      CheckKeys(object, where, {"type", "name", "left", "top", "width", "height", "visible",
                                "enabled", "file", "keepAspectRatio", "naturalSize"});
      auto picture = std::make_shared<TReportPicture>();
      std::string file = Text(object, "file", where);
      if (!file.empty()) {
        // A relative file name is resolved against the layout's folder, an absolute one is used as
        // it is. The image is loaded now, so an unreadable picture stops the layout from loading.
        // Without "file" the picture stays empty.
        QString path = QDir(QString::fromStdString(folder_)).filePath(QString::fromStdString(file));
        if (!picture->Picture.load(path)) Fail(where + ": 画像" + Quoted(file) + "を読めません");
      }
      picture->KeepAspectRatio = Flag(object, "keepAspectRatio", true, where);
      picture->NaturalSize = Flag(object, "naturalSize", false, where);
      printable = picture;
    } else if (const TReportObjectType* registered = FindReportObjectType(type)) {
      // A copy, because the text keys may be appended and the registered type's own list must stay
      // as it is.
      std::vector<std::string> keys = registered->Keys;
      if (registered->TextKeys) keys.insert(keys.end(), TextKeys().begin(), TextKeys().end());
      CheckKeys(object, where, CommonKeys(), keys);
      RegisteredObjectReader reader(*this, object, band_font, where);
      printable = registered->Read(reader);
      if (!printable) Fail(where + ": 部品" + Quoted(type) + "を作れません");
    } else {
      Fail(where + ": 部品の種類" + Quoted(type) + "はありません");
    }
    // Runs after the type's own reading, so the name always comes from the layout. Position and
    // size change only where a key is given, which lets a registered type set its own defaults in
    // Read; Visible and Enabled are overwritten in every case.
    printable->Name = name;
    if (object.contains("left")) printable->Size.Left = Length(object.value("left"), where);
    if (object.contains("top")) printable->Size.Top = Length(object.value("top"), where);
    if (object.contains("width")) printable->Size.Width = Length(object.value("width"), where);
    if (object.contains("height")) printable->Size.Height = Length(object.value("height"), where);
    printable->Visible = Flag(object, "visible", true, where);
    printable->Enabled = Flag(object, "enabled", true, where);
    return printable;
  }

  // Fills a text object the caller made, for the three built-in text types as well as for
  // registered types through their reader. `kind` decides which source keys are required; the
  // appearance keys are read alike for all.
  void ReadText(const QJsonObject& object, TReportTextKind kind, TReportText& text_object,
                const TReportFont& band_font, const std::string& where) const {
    TReportText* text = &text_object;
    // The band's font goes in first so that the object's "font" below only has to name the
    // differences.
    text->Font = band_font;
    if (kind == TReportTextKind::Text) {
      text->Kind = TReportTextKind::Text;
      text->Text = BookText(Text(object, "text", where), where);
    } else if (kind == TReportTextKind::Field) {
      text->Kind = TReportTextKind::Field;
      text->DataSetName = Text(object, "dataset", where);
      text->FieldName = Text(object, "field", where);
      // Both halves are needed to find the field; a half-filled pair would otherwise show up only
      // when the report is run.
      if (text->DataSetName.empty() || text->FieldName.empty())
        Fail(where + ": データ項目には dataset と field が要ります");
    } else {
      text->Kind = TReportTextKind::Expression;
      text->Expression = Text(object, "expr", where);
      if (text->Expression.empty()) Fail(where + ": 式 (expr) がありません");
      CheckExpression(text->Expression, Text(object, "name", where));
    }
    if (object.contains("font")) ReadFont(object.value("font"), text->Font, where);
    std::string align = Text(object, "align", where);
    if (align.empty() || align == "left") text->HAlign = THAlignment::Left;
    else if (align == "center") text->HAlign = THAlignment::Center;
    else if (align == "right") text->HAlign = THAlignment::Right;
    else Fail(where + ": 横の揃え" + Quoted(align) + "はありません");
    std::string valign = Text(object, "valign", where);
    if (valign.empty() || valign == "top") text->VAlign = TVAlignment::Top;
    else if (valign == "center") text->VAlign = TVAlignment::Center;
    else if (valign == "bottom") text->VAlign = TVAlignment::Bottom;
    else Fail(where + ": 縦の揃え" + Quoted(valign) + "はありません");
    text->WordWrap = Flag(object, "wordWrap", false, where);
    text->Vertical = Flag(object, "vertical", false, where);
    text->HideZeros = Flag(object, "hideZeros", false, where);
    if (object.contains("frame")) {
      QJsonObject frame = ObjectOf(object.value("frame"), where + "の枠");
      CheckKeys(frame, where + "の枠", {"sides", "pen"});
      std::string sides = Text(frame, "sides", where);
      // The letters may come in any order, so "lb" and "bl" mean the same, and repeating one does
      // no harm. Without "sides" no edge is added, though a pen is still read.
      for (char side : sides) {
        if (side == 'l') text->Frame.Left = true;
        else if (side == 't') text->Frame.Top = true;
        else if (side == 'r') text->Frame.Right = true;
        else if (side == 'b') text->Frame.Bottom = true;
        else Fail(where + ": 枠の辺は l, t, r, b です");
      }
      if (frame.contains("pen")) ReadPen(frame.value("pen"), text->Frame.Pen, where);
    }
    if (object.contains("fill")) {
      text->Filled = true;
      text->FillColor = Color(object.value("fill"), where);
    }
    // Both keys fill the one Format member and differ only in FormatKind, so giving both would
    // make the later one replace the other.
    if (object.contains("format") && object.contains("dateFormat"))
      Fail(where + ": format と dateFormat は一緒に使えません");
    if (object.contains("format")) {
      text->FormatKind = TReportFormatKind::Number;
      text->Format = BookText(Text(object, "format", where), where);
    } else if (object.contains("dateFormat")) {
      text->FormatKind = TReportFormatKind::Date;
      text->Format = BookText(Text(object, "dateFormat", where), where);
    }
    // The short form of padding, each number serving two opposite sides: [2, 1] gives 2 left and
    // right, 1 above and below.
    QJsonValue gap = object.value("gap");
    if (!gap.isUndefined()) {
      if (!gap.isArray() || gap.toArray().size() != 2) Fail(where + ": gap は [横, 縦] です");
      text->Padding.Left = text->Padding.Right = Length(gap.toArray()[0], where);
      text->Padding.Top = text->Padding.Bottom = Length(gap.toArray()[1], where);
    }
    // Read after "gap" and sets all four sides, so it wins where an object has both: gap [2, 1]
    // with padding [3, 0, 3, 0] leaves 3, 0, 3, 0.
    QJsonValue padding = object.value("padding");
    if (!padding.isUndefined()) {
      if (!padding.isArray() || padding.toArray().size() != 4)
        Fail(where + ": padding は [左, 上, 右, 下] です");
      QJsonArray sides = padding.toArray();
      text->Padding = {Length(sides[0], where), Length(sides[1], where), Length(sides[2], where),
                       Length(sides[3], where)};
    }
    text->Stretch = Flag(object, "stretch", false, where);
    // WordWrap has to be read before this test, as Vertical has before the one for sideways.
    // Stretch taken over from the band is set later, in ReadBand, and only on wrapped texts.
    if (text->Stretch && !text->WordWrap) Fail(where + ": stretch は wordWrap の文字にだけ使えます");
    text->ContinuedSuffix = BookText(Text(object, "continuedSuffix", where), where);
    text->Sideways = Flag(object, "sideways", false, where);
    if (text->Sideways && !text->Vertical) Fail(where + ": sideways は vertical の文字にだけ使えます");
  }

  // Resolves references by name across the finished report: a sub-report to a page, a child to a
  // band of the same page, and a group to a group header of the same page. Nothing is stored; it
  // only fails on the first name that does not fit.
  void CheckBandNames(const TReport& report) const {
    for (const auto& page : report.Pages) {
      for (const auto& band : page->Bands) {
        for (const auto& printable : band->Objects) {
          const auto* subreport = dynamic_cast<const TReportSubReport*>(printable.get());
          if (!subreport) continue;
          const TReportPage* target = report.FindPage(subreport->PageName);
          // A sub-report may not name the page it stands on, since printing that page would call
          // for itself again. The message is the same as for an unknown page.
          if (!target || target == page.get())
            Fail("部品" + Quoted(subreport->Name) + "のサブレポートのページ" + Quoted(subreport->PageName) +
                 "がありません");
        }
        if (!band->ChildName.empty() && !page->FindBand(band->ChildName))
          Fail("バンド" + Quoted(band->Name) + "の子バンド" + Quoted(band->ChildName) + "がありません");
        if (!band->GroupName.empty()) {
          TReportBand* header = page->FindBand(band->GroupName);
          // A band of that name is not enough; it has to be a group header.
          if (!header || header->Kind != TReportBandKind::GroupHeader)
            Fail("バンド" + Quoted(band->Name) + "のグループヘッダー" + Quoted(band->GroupName) +
                 "がありません");
        }
      }
    }
  }

  // The layout's path or another name for it; it appears in every message and becomes the report's
  // FileName.
  std::string source_;
  // Used only to find picture files.
  std::string folder_;
  // Filled through AfterBand while a band's objects are read, and emptied by ReadBand before the
  // work runs.
  std::vector<std::function<void(TReportPage&, TReportBand&)>> after_band_;
};

}  // namespace

// `source` is not opened; it only names the layout. The reader lives for this one call, and `json`
// has to stay valid just as long.
std::unique_ptr<TReport> LoadReportLayoutText(std::string_view json, const std::string& source,
                                              const std::string& folder) {
  return ReportLayoutReader(source, folder).Read(json);
}

std::unique_ptr<TReport> LoadReportLayout(const std::string& path) {
  QFile file(QString::fromStdString(path));
  // A file that cannot be opened gets its own message, distinct from that of a layout with faulty
  // content.
  if (!file.open(QIODevice::ReadOnly))
    throw EReportError(ReportMessage(SReportLayoutUnreadable, {path, file.errorString().toStdString()}));
  QByteArray bytes = file.readAll();
  // The folder is made absolute, so pictures are looked for beside the layout file and not in the
  // current directory.
  std::string folder = QFileInfo(file).absolutePath().toStdString();
  // The view points into `bytes`, which outlives the call; the report's FileName is the path as
  // the caller gave it.
  return LoadReportLayoutText(std::string_view(bytes.constData(), bytes.size()), path, folder);
}

}  // namespace platform
