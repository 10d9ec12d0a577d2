#pragma once
// SplashView: the splash window's picture, "/Splash.png" from the resources,
// drawn scaled to fill the view. Without a readable picture the view stays
// empty.

#include <QImage>
#include <QWidget>

class SplashView : public QWidget {
public:
    explicit SplashView(QWidget* p_pParent = nullptr);
    const QImage& Picture() const { return m_cgimg; }

protected:
    void paintEvent(QPaintEvent* p_pEvent) override;

private:
    QImage m_cgimg;
};
