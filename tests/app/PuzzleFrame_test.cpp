#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <cmath>

#include "PuzzleFrame.h"
#include "TonalystPictures.h"
#include "TonalystTestSupport.h"

namespace PuzzleFrameTestLocal {

QColor canvasColour(const PuzzleFrame& frame, int x, int y)
{
    return frame.canvasPicture().toImage().pixelColor(x, y);
}

}  // namespace PuzzleFrameTestLocal

using PuzzleFrameTestLocal::canvasColour;

TEST(PuzzleFrameTest, PiecesSortByNameIgnoringCaseAndDrawInThatOrder)
{
    TonalystScratch scratch;
    // Each name gets its own colour; the last piece drawn covers the others.
    const QList<std::pair<QString, QColor>> files = {
        {QStringLiteral("spiral2.png"), Qt::red},      {QStringLiteral("SPIRAL01.png"), Qt::green},
        {QStringLiteral("spiral10.png"), Qt::blue},    {QStringLiteral("spiral00.png"), Qt::yellow},
        {QStringLiteral("spiral02.png"), Qt::magenta},
    };
    for (const auto& [name, colour] : files)
        ASSERT_TRUE(tonalystWritePicture(scratch.path(name), 30, 20, colour));
    ASSERT_TRUE(tonalystWritePicture(scratch.path(QStringLiteral("other.png")), 30, 20, Qt::black));

    PuzzleFrame frame;
    VelmDebugCapture capture;
    ASSERT_TRUE(frame.loadPieces(scratch.path(), QStringLiteral("spiral"), QStringLiteral(".png")));
    EXPECT_EQ(VelmDebugCapture::messages(), QStringList(QStringLiteral("found 5 pieces")));
    EXPECT_TRUE(frame.usePieces);
    EXPECT_EQ(frame.pieceCount, 5);
    EXPECT_EQ(frame.size(), QSize(30, 20));
    EXPECT_EQ(frame.pieceOffsetX, 0);

    // Expected order: spiral00, SPIRAL01, spiral02, spiral10, spiral2.
    const QList<QColor> order = {Qt::yellow, Qt::green, Qt::magenta, Qt::blue, Qt::red};
    for (int piece : {1, 2, 3, 4}) {
        frame.showPieces(piece);
        EXPECT_EQ(frame.shownPiece, piece);
        EXPECT_EQ(canvasColour(frame, 15, 10), order[piece]) << piece;
    }
    // Going back starts again from the first piece on a new canvas.
    frame.showPieces(0);
    EXPECT_EQ(frame.shownPiece, 0);
    EXPECT_EQ(canvasColour(frame, 15, 10), order[0]);
    // Indexes outside the range are clamped.
    frame.showPieces(99);
    EXPECT_EQ(frame.shownPiece, 4);
    EXPECT_EQ(canvasColour(frame, 15, 10), order[4]);
}

TEST(PuzzleFrameTest, UnreadableFirstPictureDropsOutAndOnlyTheMaskSetsTheSize)
{
    TonalystScratch scratch;
    scratch.write(QStringLiteral("spiral0.png"), "not a picture");
    ASSERT_TRUE(tonalystWritePicture(scratch.path(QStringLiteral("spiral1.png")), 20, 10, Qt::red));
    ASSERT_TRUE(tonalystWritePicture(scratch.path(QStringLiteral("spiral2.png")), 20, 10, Qt::blue));
    ASSERT_TRUE(tonalystWritePicture(scratch.path(QStringLiteral("Mask.png")), 61, 41, Qt::white));

    PuzzleFrame frame;
    frame.resize(77, 33);
    VelmDebugCapture capture;
    ASSERT_TRUE(frame.loadPieces(scratch.path(), QStringLiteral("spiral"), QStringLiteral(".png")));
    const QString first = scratch.path() + QStringLiteral("/spiral0.png");
    EXPECT_EQ(VelmDebugCapture::messages(),
              (QStringList{QStringLiteral("loading 1/3: '%1' result 0").arg(first), QStringLiteral("found 2 pieces")}));
    EXPECT_EQ(frame.pieceCount, 2);
    EXPECT_EQ(frame.size(), QSize(61, 41));
    // The new piece 0 is not loaded yet and counts as empty: the offsets centre nothing.
    EXPECT_EQ(frame.pieceOffsetX, 30);
    EXPECT_EQ(frame.pieceOffsetY, 20);
    frame.showPieces(1);
    EXPECT_EQ(canvasColour(frame, 35, 25), QColor(Qt::blue));
}

TEST(PuzzleFrameTest, MaskLargerThanThePiecesCentresThemTruncating)
{
    TonalystScratch scratch;
    ASSERT_TRUE(tonalystWritePicture(scratch.path(QStringLiteral("spiralA.png")), 21, 11, Qt::red));
    ASSERT_TRUE(tonalystWritePicture(scratch.path(QStringLiteral("spiralB.png")), 21, 11, Qt::green));
    QImage mask(50, 30, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 45; ++x)
            mask.setPixelColor(x, y, Qt::white);
    ASSERT_TRUE(mask.save(scratch.path(QStringLiteral("Mask.png"))));

    PuzzleFrame frame;
    ASSERT_TRUE(frame.loadPieces(scratch.path(), QStringLiteral("spiral"), QStringLiteral(".png")));
    EXPECT_EQ(frame.size(), QSize(50, 30));
    EXPECT_EQ(frame.pieceOffsetX, 14);  // (50 - 21) / 2
    EXPECT_EQ(frame.pieceOffsetY, 9);   // (30 - 11) / 2
    // The transparent border of the mask lies outside the window's shape.
    EXPECT_FALSE(frame.mask().contains(QPoint(2, 2)));
    EXPECT_TRUE(frame.mask().contains(QPoint(25, 15)));
    frame.showPieces(1);
    EXPECT_EQ(canvasColour(frame, 14, 9), QColor(Qt::green));
    EXPECT_EQ(canvasColour(frame, 34, 19), QColor(Qt::green));
    EXPECT_NE(canvasColour(frame, 13, 9), QColor(Qt::green));
    EXPECT_NE(canvasColour(frame, 35, 20), QColor(Qt::green));
}

TEST(PuzzleFrameTest, NoMatchingPictureLeavesTheWindowUnchanged)
{
    TonalystScratch scratch;
    ASSERT_TRUE(tonalystWritePicture(scratch.path(QStringLiteral("other.png")), 20, 10, Qt::red));
    scratch.write(QStringLiteral("spiral0.png"), "broken");
    PuzzleFrame frame;
    frame.resize(40, 30);
    EXPECT_FALSE(frame.loadPieces(scratch.path(QStringLiteral("missing")), QStringLiteral("spiral"), QStringLiteral(".png")));
    // A single picture that cannot be read gives no pieces either.
    EXPECT_FALSE(frame.loadPieces(scratch.path(), QStringLiteral("spiral"), QStringLiteral(".png")));
    EXPECT_FALSE(frame.usePieces);
    EXPECT_EQ(frame.pieceCount, 0);
    EXPECT_EQ(frame.size(), QSize(40, 30));
}

TEST(PuzzleFrameTest, BarRoundsHalfUpAndKeepsTheFirstFormat)
{
    PuzzleFrame frame;
    frame.resize(120, 50);
    frame.showProgress(42.5, QStringLiteral("Calculating %p%"));
    QProgressBar* bar = frame.bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 43);
    EXPECT_EQ(bar->format(), QStringLiteral("Calculating %p%"));
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 120, 50));
    EXPECT_EQ(frame.minimumSize(), QSize(120, 50));
    EXPECT_EQ(frame.maximumSize(), QSize(120, 50));
    frame.showProgress(42.4, QStringLiteral("other"));
    EXPECT_EQ(bar->value(), 42);
    EXPECT_EQ(bar->format(), QStringLiteral("Calculating %p%"));
    // Without pieces a percentage goes to the bar.
    frame.showPieces(70.0);
    EXPECT_EQ(bar->value(), 70);
    // Values outside the bar's range and values that are no number leave it unchanged.
    for (double odd : {150.0, -3.0, std::nan(""), HUGE_VAL})
        frame.showProgress(odd, QString());
    EXPECT_EQ(bar->value(), 70);

    PuzzleFrame plain;
    plain.showProgress(5, QString());
    EXPECT_EQ(plain.bar()->format(), QStringLiteral("%p%"));
}

TEST(PuzzleFrameTest, WithoutPiecesTheCanvasIsACheckerboard)
{
    PuzzleFrame frame;
    frame.resize(50, 45);
    frame.showPieces(3);
    EXPECT_EQ(frame.shownPiece, -1);
    const struct {
        int x, y, grey;
    } cases[] = {{0, 0, 180}, {19, 19, 180}, {20, 0, 200}, {0, 20, 200}, {39, 19, 200}, {20, 20, 180}, {49, 44, 180}, {45, 25, 200}};
    for (const auto& c : cases)
        EXPECT_EQ(canvasColour(frame, c.x, c.y), QColor(c.grey, c.grey, c.grey)) << c.x << "," << c.y;
}

TEST(PuzzleFrameTest, PercentMapsToPieces)
{
    const struct {
        double percent;
        int count;
        int piece;
    } cases[] = {{0, 21, 0},  {50, 21, 10}, {99.9, 21, 20}, {150, 21, 20}, {-5, 21, 0}, {std::nan(""), 21, 0},
                 {50, 20, 10}, {0, 20, 0},   {120, 20, 19},  {100, 20, 19}, {2.6, 20, 0}, {2.7, 20, 1},
                 {80, 1, 0},  {150, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PuzzleFrame::pieceForPercent(c.percent, c.count), c.piece) << c.percent << " of " << c.count;
}

TEST(PuzzleFrameTest, EscapeEmitsOncePerPressAndOtherKeysStayIgnored)
{
    PuzzleFrame frame;
    QSignalSpy spy(&frame, &PuzzleFrame::escapePressed);
    for (bool repeat : {false, true, true}) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&frame, &escape);
        EXPECT_TRUE(escape.isAccepted());
    }
    EXPECT_EQ(spy.count(), 3);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&frame, &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_EQ(spy.count(), 3);
}
