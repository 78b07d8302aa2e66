/*
 * Draws progress into an off-screen canvas that paintEvent copies to the window, or hands it to a
 * progress bar. loadPieces collects the picture paths and sets usePieces; showPieces(double) then
 * turns a percentage into a piece number, and showPieces(int) loads the pictures it needs and
 * draws them. Without pieces the percentage goes to showProgress. shownPiece links the calls: it
 * holds the last piece drawn and decides where the next drawing starts.
 */
#include "PuzzleFrame.h"

#include <QBitmap>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>
#include <cmath>

PuzzleFrame::PuzzleFrame(QWidget* parent, const char* name, Qt::WindowFlags flags) : QFrame(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

PuzzleFrame::~PuzzleFrame()
{
    clearPieces();
}

// The canvas is left alone, so the window goes on painting the last picture until the next
// showPieces.
void PuzzleFrame::clearPieces()
{
    pieces.clear();
    piecePaths.clear();
    pieceCount = 0;
    shownPiece = 0;
}

bool PuzzleFrame::loadPieces(const QString& folder, const QString& prefix, const QString& suffix)
{
    const QDir dir(folder);
    // The sort is by plain text, not by number: "p10" comes before "p2", so numbered pictures need
    // leading zeros to appear in order.
    const QStringList entries = dir.entryList(QStringList(prefix + QLatin1Char('*') + suffix),
                                              QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                              QDir::Name | QDir::IgnoreCase);
    if (entries.isEmpty())
        return false;
    const QString separator = QDir::separator();
    QVector<QPixmap> newPieces(entries.size());
    QVector<QString> newPaths(entries.size());
    int slot = 0;
    for (int entry = 0; entry < entries.size(); ++entry) {
        const QString path = folder + separator + entries[entry];
        newPaths[slot] = path;
        if (entry > 0) {
            ++slot;
            continue;
        }
        // Only the first picture is loaded now; it sets the window's size and place.
        if (newPieces[slot].load(path)) {
            resize(newPieces[slot].size());
            QRect frame(QPoint(0, 0), newPieces[slot].size());
            if (QScreen* screen = QGuiApplication::primaryScreen())
                frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
            ++slot;
        } else {
            // slot does not advance here, so the next file takes over this place and the
            // unreadable picture drops out of the sequence.
            qDebug("loading %d/%d: '%s' result %d", 1, int(entries.size()), qPrintable(path), 0);
        }
    }
    // The new lists are still local at this point, so a failed call leaves the earlier pieces in
    // place.
    if (slot == 0)
        return false;
    clearPieces();
    newPieces.resize(slot);
    newPaths.resize(slot);
    pieces = newPieces;
    piecePaths = newPaths;
    pieceCount = slot;
    qDebug("found %d pieces", pieceCount);
    usePieces = pieceCount > 0;
    pieceOffsetX = 0;
    pieceOffsetY = 0;

    maskPicture = QPixmap::fromImage(QImage(folder + separator + QStringLiteral("Mask") + suffix), Qt::AutoColor);
    if (!maskPicture.isNull()) {
        setMask(maskPicture.mask());
        resize(maskPicture.size());
        const QSize first = pieces[0].isNull() ? QSize(0, 0) : pieces[0].size();
        // Centres the pieces in the mask: a mask 400 wide and a first piece 300 wide give an
        // offset of 50.
        pieceOffsetX = (maskPicture.width() - first.width()) / 2;
        pieceOffsetY = (maskPicture.height() - first.height()) / 2;
    }
    return true;
}

int PuzzleFrame::pieceForPercent(double percent, int count)
{
    // Written as a negation so that a value that is no number also gives piece 0.
    if (!(percent > 0))
        return 0;
    if (percent > 100)
        return count - 1;
    // Rounds to the nearest piece: with 11 pieces, 44 percent gives 4.9 and so piece 4, 45 percent
    // gives 5.0 and so piece 5.
    return static_cast<int>(percent * (count - 1) / 100 + 0.5);
}

void PuzzleFrame::showPieces(int num)
{
    if (num < 0)
        num = 0;
    // With no pieces num becomes -1. The first such call draws the checkerboard and stores -1 in
    // shownPiece, so later ones return early.
    if (num >= pieceCount)
        num = pieceCount - 1;
    if (num == shownPiece)
        return;
    int end = num;
    if (end >= pieceCount)
        end = pieceCount - 1;
    // Going back starts again from piece 0; going forward from 2 to 5 draws pieces 3, 4 and 5.
    if (end < shownPiece)
        shownPiece = -1;
    canvas = QPixmap(size());
    canvas.fill(Qt::transparent);
    if (pieceCount > 0 && end >= 0) {
        QPainter painter(&canvas);
        for (int i = shownPiece + 1; i <= end; ++i) {
            // Later pictures are read when first drawn. One that fails stays null and is tried
            // again the next time its turn comes.
            if (pieces[i].isNull() && !piecePaths[i].isEmpty() && !pieces[i].load(piecePaths[i]))
                qDebug("loading %d: '%s' result %d", i + 1, qPrintable(piecePaths[i]), 0);
            if (!pieces[i].isNull())
                painter.drawPixmap(pieceOffsetX, pieceOffsetY, pieces[i]);
        }
    } else {
        drawCheckerboard();
    }
    shownPiece = end;
    // repaint() paints at once, so the progress shows even while the caller keeps the event loop
    // waiting.
    repaint();
}

void PuzzleFrame::showPieces(double percent)
{
    if (usePieces)
        showPieces(pieceForPercent(percent, pieceCount));
    else
        showProgress(percent, QString());
}

void PuzzleFrame::showProgress(double percent, const QString& format)
{
    if (!progressBar) {
        progressBar = new QProgressBar(this);
        progressBar->setGeometry(0, 0, width(), height());
        progressBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        progressBar->setAlignment(Qt::AlignCenter);
        progressBar->setTextVisible(true);
        progressBar->setFormat(format.isEmpty() ? QStringLiteral("%p%") : format);
        progressBar->show();
        // The bar is in no layout and would not follow a resize, so the window's size is fixed
        // with it.
        setFixedSize(size());
    }
    // Values outside the bar's range leave it unchanged; a value that is no number counts as such.
    const double value = std::isfinite(percent) ? std::clamp(percent + 0.5, -1.0, 101.0) : -1.0;
    // The cast cuts off the fraction, so the half added above rounds: 41.6 becomes 42.1 and then
    // 42. The clamp also keeps huge values within an int.
    progressBar->setValue(static_cast<int>(value));
}

void PuzzleFrame::drawCheckerboard()
{
    QPainter painter(&canvas);
    // The extra column covers the remainder: a width of 50 gives 3 columns, 60 pixels, and the
    // surplus is clipped.
    const int columns = canvas.width() / 20 + 1;
    const int rows = canvas.height() / 20 + 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int grey = (c + r) % 2 == 0 ? 180 : 200;
            painter.fillRect(20 * c, 20 * r, 20, 20, QColor(grey, grey, grey));
        }
    }
}

void PuzzleFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit escapePressed();
    } else {
        event->ignore();
    }
}

void PuzzleFrame::paintEvent(QPaintEvent* event)
{
    if (canvas.isNull())
        return;
    QPainter painter(this);
    const QRect area = event->rect();
    // Canvas and window share coordinates, so the exposed rectangle serves as both source and
    // target.
    painter.drawPixmap(area.topLeft(), canvas, area);
}
