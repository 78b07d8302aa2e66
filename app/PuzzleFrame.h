// The progress window: a frameless window that shows the progress as a sequence of pictures
// shaped by a mask picture, or as a progress bar when no pictures are installed.
#pragma once
#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QVector>

class QProgressBar;

class PuzzleFrame : public QFrame
{
    Q_OBJECT
public:
    PuzzleFrame(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~PuzzleFrame() override;

    // Finds the pictures "<prefix>*<suffix>" in the folder and the mask "Mask<suffix>" beside
    // them; true when at least one piece was found.
    bool loadPieces(const QString& folder, const QString& prefix, const QString& suffix);
    // The progress-bar display; the first call's format stays.
    void showProgress(double percent, const QString& format);
    void clearPieces();

    // The piece a percentage maps to, for a window with the given number of pieces.
    static int pieceForPercent(double percent, int count);

    const QPixmap& canvasPicture() const { return canvas; }
    QProgressBar* bar() const { return progressBar; }

    int pieceCount = 0;
    int shownPiece = 0;
    int pieceOffsetX = 0;
    int pieceOffsetY = 0;
    bool usePieces = false;

signals:
    void escapePressed();

public slots:
    void showPieces(int num);
    void showPieces(double percent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void drawCheckerboard();

    QVector<QPixmap> pieces;
    QPixmap canvas;
    QVector<QString> piecePaths;
    QPixmap maskPicture;
    QProgressBar* progressBar = nullptr;
};
