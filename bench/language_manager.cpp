// The language manager's costs: translating a window of about 150 named
// objects from a 200-line window section, and one message lookup, which
// reads the language file anew each time.

#include "lang/InterLang.h"
#include "lang/PropertyTable.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

using namespace brindlex;

// One class for every control: the table publishes on QObject, so any named
// object takes every property below.
struct Control : QObject {
    // Written through the Caption property; stays empty for any object the window section does not
    // name.
    QString caption;
    QString hint;
    QStringList items;
    int itemIndex = 0;
    // Reached through the EditLabel property; set only on controls whose last index is 0, and null
    // on all others.
    Control* label = nullptr;
};

// Publishes every property under the class name QObject, with writers that cast straight to
// Control, so only Control objects may be handed to this table. Width gets only a name, with no
// kind or accessors set.
PropertyTable controlProperties()
{
    PropertyTable table;
    const QString cls = QStringLiteral("QObject");
    PublishedProperty caption;
    caption.name = QStringLiteral("Caption");
    caption.kind = PropertyKind::Text;
    caption.writeText = [](QObject* o, const QString& t) { static_cast<Control*>(o)->caption = t; };
    table.publish(cls, caption);
    PublishedProperty hint;
    hint.name = QStringLiteral("Hint");
    hint.kind = PropertyKind::Text;
    hint.writeText = [](QObject* o, const QString& t) { static_cast<Control*>(o)->hint = t; };
    table.publish(cls, hint);
    PublishedProperty items;
    items.name = QStringLiteral("Items");
    items.kind = PropertyKind::StringList;
    items.writeItems = [](QObject* o, const QStringList& l) { static_cast<Control*>(o)->items = l; };
    table.publish(cls, items);
    PublishedProperty itemIndex;
    itemIndex.name = QStringLiteral("ItemIndex");
    itemIndex.kind = PropertyKind::Integer;
    itemIndex.readInteger = [](const QObject* o) { return static_cast<const Control*>(o)->itemIndex; };
    itemIndex.writeInteger = [](QObject* o, int i) { static_cast<Control*>(o)->itemIndex = i; };
    table.publish(cls, itemIndex);
    PublishedProperty editLabel;
    editLabel.name = QStringLiteral("EditLabel");
    editLabel.kind = PropertyKind::Component;
    editLabel.component = [](QObject* o) -> QObject* { return static_cast<Control*>(o)->label; };
    table.publish(cls, editLabel);
    PublishedProperty width;
    width.name = QStringLiteral("Width");
    table.publish(cls, width);
    return table;
}

// The root owns the whole tree through QObject parenting, so destroying the window frees every
// child and label.
struct Window {
    std::unique_ptr<Control> root = std::make_unique<Control>();
    QStringList names; // the named controls, in creation order
};

// 5 pages, each with 3 group boxes of 9 controls: 155 named objects below the
// window, plus the unnamed bound labels of the labelled edits.
Window buildWindow()
{
    // Total: 5 pages + 15 groups + 135 controls = 155 names, in creation order.
    Window w;
    w.root->setObjectName(QStringLiteral("frmBrindlex"));
    const auto add = [&w](QObject* parent, const QString& name) {
        auto* c = new Control;
        // Parenting makes each control reachable by findChild and owned by the root.
        c->setParent(parent);
        c->setObjectName(name);
        w.names << name;
        return c;
    };
    for (int p = 0; p < 5; ++p) {
        Control* page = add(w.root.get(), QStringLiteral("tsPage%1").arg(p));
        for (int g = 0; g < 3; ++g) {
            Control* group = add(page, QStringLiteral("gbGroup%1_%2").arg(p).arg(g));
            for (int c = 0; c < 9; ++c) {
                Control* control = add(group, QStringLiteral("ctl%1_%2_%3").arg(p).arg(g).arg(c));
                // Gives 15 labelled edits; their labels have no object name, so they can only be
                // reached through EditLabel.
                if (c == 0) {
                    control->label = new Control;
                    control->label->setParent(control);
                }
            }
        }
    }
    return w;
}

QByteArray windowSection(const Window& w)
{
    QString text = QStringLiteral("[Info]\nLanguage=中文\n[Font]\nResetFont=1\nFontName=宋体\nFontSize=9\nCharSet=134\n[frmBrindlex]\n");
    text += QStringLiteral("Caption=Brindlex 影片工具\n");
    // Counts the lines under [frmBrindlex], starting at 1 for the window's own Caption line.
    int lines = 1;
    for (const QString& name : w.names) {
        text += QStringLiteral("%1.Caption=控件标题 %1\n").arg(name);
        ++lines;
        // Among control names, only ctlP_G_0 ends in '0', so this adds exactly the 15 EditLabel
        // lines of the labelled edits.
        if (name.endsWith(u'0') && name.startsWith(u"ctl")) {
            text += QStringLiteral("%1.EditLabel.Caption=标签 %1\n").arg(name);
            ++lines;
        }
    }
    // After 1 + 155 + 15 = 171 lines, this adds 29 Hint lines, for names[0] to names[28], to make
    // 200.
    for (int i = 0; lines < 200; ++i, ++lines)
        text += QStringLiteral("%1.Hint=提示：这是控件 %1 的说明文字\n").arg(w.names[i]);
    // Lands one line past the 200, as a comma-separated list.
    text += QStringLiteral("ctl0_0_1.Items=English, Deutsch, 中文, Français\n");
    text += QStringLiteral("[Messages]\nMovieTitle=标题\nFilename=文件名\nNotFlash=%s 不是 Flash 影片\n");
    // Always UTF-8; the caller makes the GBK form from this.
    return text.toUtf8();
}

struct LanguageFolder {
    QTemporaryDir dir;
    // Returns the bare name rather than the path, or an empty string when the file cannot be fully
    // written.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return name;
    }
};

// Argument 0: the file is UTF-8; 1: the same texts in the legacy GBK code page.
void BM_ApplyLanguage(benchmark::State& state)
{
    Window w = buildWindow();
    PropertyTable table = controlProperties();
    // A handler that does nothing with the request, so font changes add no work to the timing.
    table.setFontHandler([](QObject*, const FontRequest&) {});
    const QByteArray utf8 = windowSection(w);
    QStringEncoder gbk("GBK");
    // Argument 1 re-encodes the same text, so both runs apply identical translations and differ
    // only in decoding.
    const QByteArray bytes = state.range(0) == 0 ? utf8 : QByteArray(gbk(QString::fromUtf8(utf8)));

    LanguageFolder folder;
    TInterLang lang(nullptr, table);
    // Needs the trailing slash because setLngFile is given a bare file name.
    lang.setLngPath(folder.dir.path() + u'/');
    lang.setLngFile(folder.write(QStringLiteral("Brindlex-chs.lng"), bytes));
    lang.ApplyLanguage(w.root.get());
    // ctl4_2_8 is the last control created, so a non-empty caption on it shows that the whole
    // window section was read and matched to named children, not just the first few.
    if (static_cast<Control*>(w.root->findChild<QObject*>(QStringLiteral("ctl4_2_8")))->caption.isEmpty()) {
        state.SkipWithError("the window section did not reach the controls");
        return;
    }
    // Each iteration re-applies the same file to the same tree, so it measures steady-state cost,
    // not the first change of texts.
    for (auto _ : state)
        lang.ApplyLanguage(w.root.get());
    state.SetLabel(state.range(0) == 0 ? "UTF-8" : "GBK");
}
BENCHMARK(BM_ApplyLanguage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A lookup in a shipped language file, as every page error does.
void BM_GetMessageText(benchmark::State& state)
{
    const QString folder = QStringLiteral(BRINDLEX_LANGUAGE_DIR "/");
    const QString file = state.range(0) == 0 ? QStringLiteral("Brindlex-chs.lng") : QStringLiteral("Brindlex-eng.lng");
    if (!QFile::exists(folder + file)) {
        state.SkipWithError("no shipped language file");
        return;
    }
    PropertyTable table;
    TInterLang lang(nullptr, table);
    lang.setLngPath(folder);
    lang.setLngFile(file);
    // A result equal to the key itself is taken to mean the message was not found.
    if (lang.GetMessageText(QStringLiteral("NotFlash")) == QStringLiteral("NotFlash")) {
        state.SkipWithError("the file has no NotFlash message");
        return;
    }
    // Each call is timed whole, including the file read the header describes.
    for (auto _ : state)
        benchmark::DoNotOptimize(lang.GetMessageText(QStringLiteral("NotFlash")));
    state.SetLabel(file.toStdString());
}
BENCHMARK(BM_GetMessageText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
