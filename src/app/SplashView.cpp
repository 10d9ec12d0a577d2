/*
 * Loads the splash picture once, at construction, and paints it stretched over the whole widget
 * with smooth scaling, skipping drawing when unreadable.
 */
#include "app/SplashView.h"

#include "platform/system/Folders.h"

#include <QPainter>

SplashView::SplashView(QWidget* p_pParent) : QWidget(p_pParent)
{
    m_cgimg.load(QString::fromStdString(platform::ResourceFolder() + "/Splash.png"), "PNG");
}

void SplashView::paintEvent(QPaintEvent*)
{
    if (m_cgimg.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_cgimg);
}
