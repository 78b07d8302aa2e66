// The product's splash picture in a frameless window on top of all others, closed after 4000 ms.
#pragma once
#include <QSplashScreen>

class QTimer;

class SplashScreen : public QSplashScreen
{
    Q_OBJECT
public:
    static constexpr int shownMs = 4000;

    explicit SplashScreen(const QPixmap& picture);
    ~SplashScreen() override;

    QTimer* closeTimer() const { return closeTimer_; }

public slots:
    void finishSplash();

private:
    QTimer* closeTimer_ = nullptr;
};
