// Laying out and drawing a 2,048-character text of Japanese and Latin lines: our 4 x 4 oversampled
// line layout against Qt's own text layout drawing the same lines with anti-aliasing, both on one
// core.  The text part's whole path (layout, measuring, the stored and raw pictures) is timed for
// reference.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cstdio>
#include <memory>
#include <string>

#include "Millis.h"
#include "common/Globals.h"
#include "container/File.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/RichText.h"
#include "platform/headless/Headless.h"
#include "platform/qt/QtRichText.h"

namespace {

// Counts UTF-16 units, and the \r\n pairs count towards it too.
constexpr int kChars = 2048;
constexpr int kLineChars = 64;
constexpr int kPoints = 20;  // 26 pixels
constexpr int kWidth = 1800;
constexpr int kHeight = 1200;

// Cycles through the six pieces and puts a break before the character that would be the 65th of
// its line. A full line takes 64 + 2 = 66 units, so 31 lines use 2046 and the 32nd holds the last
// 2 characters.
std::u16string SampleText() {
    const std::u16string pieces[] = {u"電子黒板の授業", u" Lesson board ", u"ひらがなとカタカナ",
                                     u" 12345 ",        u"ｶﾀｶﾅ",           u" mixed text, "};
    std::u16string text;
    int inLine = 0;
    for (int i = 0; static_cast<int>(text.size()) < kChars; ++i) {
        for (char16_t c : pieces[i % 6]) {
            if (static_cast<int>(text.size()) >= kChars) break;
            if (inLine == kLineChars) {
                text += u"\r\n";
                inLine = 0;
                // A break adds two units at once and can reach the limit by itself. This leaves
                // the inner loop, and the outer condition then ends the filling.
                if (static_cast<int>(text.size()) >= kChars) break;
            }
            text += c;
            ++inLine;
        }
    }
    // Matters when a break is added at 2047 units, which gives 2049. With the present constants
    // the text is already exactly 2048 long.
    return text.substr(0, kChars);
}

// Takes no text argument: it lays out what main has put into the form's RichEdit, so that must be
// filled first. The clearing is part of the timed work, as it is in LayoutPeer.
void LayoutOurs(tallisk::TImg& image) {
    image.Fill(0);
    std::int32_t w = 0, h = 0;
    tallisk::TextObjDataF().LayoutHorizontal(image, 0, 0, 1.0, w, h);
    benchmark::DoNotOptimize(w + h);
}

// Gives each string a QTextLayout of its own with a single QTextLine, so the caller must already
// have split the text at its breaks. The painter and font are set up anew on each call and are
// timed too.
void LayoutPeer(const QStringList& lines, QImage& image) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font(QString::fromLatin1(tallisk::platform::kDefaultJapaneseFont));
    // Integer arithmetic: 20 * 4 = 80, and 80 / 3 = 26. Multiplying first matters, because 4 / 3
    // alone would be 1 and leave 20 pixels.
    font.setPixelSize(kPoints * 4 / 3);
    painter.setFont(font);
    painter.setPen(Qt::black);
    double y = 6;
    for (const QString& line : lines) {
        QTextLayout layout(line, font);
        layout.beginLayout();
        QTextLine l = layout.createLine();
        layout.endLayout();
        layout.draw(&painter, QPointF(6, y));
        y += l.height();
    }
}

}  // namespace

using tallisk::bench::Interleave;
using tallisk::bench::Millis;
using tallisk::bench::Print;

int main(int argc, char** argv) {
    // Must come before QGuiApplication, which picks its platform plugin when constructed. A value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    tallisk::bench::PinToOneCore();
    QGuiApplication app(argc, argv);
    tallisk::platform::InstallQtRichText();
    tallisk::platform::HeadlessUi ui;
    benchmark::Initialize(&argc, argv);

    const std::u16string text = SampleText();
    tallisk::platform::RichCharFormat format;
    format.Size = kPoints;
    tallisk::TTextObjDataF& form = tallisk::TextObjDataF();
    form.RichEdit.Clear();
    form.RichEdit.SetDefaultFormat(format);
    form.RichEdit.SetText(text);
    // The same text for Qt, cut into its 32 lines here so that the splitting stays outside the
    // timed calls.
    const QStringList lines =
        QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()))
            .split(QStringLiteral("\r\n"));

    tallisk::TImg ours(kWidth, kHeight);
    QImage peer(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    benchmark::RegisterBenchmark("layout_ours", [&](benchmark::State& state) {
        for (auto _ : state) LayoutOurs(ours);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("layout_peer", [&](benchmark::State& state) {
        for (auto _ : state) LayoutPeer(lines, peer);
    })->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();

    constexpr int kRounds = 9;
    Print("text_layout", Interleave([&] { LayoutOurs(ours); }, [&] { LayoutPeer(lines, peer); }, kRounds));

    // The text part's whole path: text set, measured, laid out, stored and cached.
    tallisk::ProgramTempFolder = tallisk::platform::SystemTempFolder() + "/tallisk-bench-text";
    tallisk::platform::MakeDirectories(tallisk::ProgramTempFolder);
    tallisk::TFileM cache;
    tallisk::RegisterTextKind();
    double partMs = 0;
    {
        // The inner scope destroys the root part while the TFileM made above still exists.
        tallisk::TObj root(nullptr, "R", 5, 0);
        auto* part = new tallisk::TObj(&root, "t", tallisk::KindText, 0);
        auto* data = dynamic_cast<tallisk::TTextObjData*>(part->KindData.get());
        partMs = Millis(
                     [&] {
                         // Emptied first, so each round sets the text afresh instead of over an
                         // equal one. Millis returns the sum of the 9 rounds, hence the division.
                         data->Text.clear();
                         data->SetText(text, kPoints, nullptr);
                     },
                     kRounds) /
                 kRounds;
    }
    std::printf("time text_part_set_text %.3f\n", partMs);
    return 0;
}
