#include "selftest/OffscreenWriters.h"

#include "canvas/OffscreenRender.h"
#include "selftest/LightPictures.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace tarvik {

// Layouts of a widget that was never shown run only when asked; parents first, so that each
// child layout works in its final size. A second round settles rows whose items learnt their
// sizes only in the first.
void OffscreenWriters::layOut(QWidget& view) {
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (view.layout()) {
            view.layout()->activate();
        }
        for (QWidget* child : view.findChildren<QWidget*>()) {
            if (child->layout()) {
                child->layout()->activate();
            }
        }
    }
}

bool OffscreenWriters::renderViewPNG(QWidget& view, const QString& path, int width, int height) {
    const LightPictures light;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(width, height);
    view.show();
    layOut(view);
    QEventLoop settle;
    QTimer::singleShot(settleTime, &settle, &QEventLoop::quit);
    settle.exec();
    layOut(view);
    const QImage image = view.grab().toImage();
    view.hide();
    return OffscreenRender::savePNG(image, path);
}

QImage OffscreenWriters::renderImage(QWidget& view) {
    const LightPictures light;
    view.ensurePolished();
    if (!view.testAttribute(Qt::WA_Resized)) {
        view.resize(view.sizeHint());
    }
    layOut(view);
    const QSize size = view.size();
    if (size.isEmpty()) {
        return {};
    }
    QImage image(static_cast<int>(std::ceil(size.width() * imageScale)),
                 static_cast<int>(std::ceil(size.height() * imageScale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(imageScale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.render(&painter);
    painter.end();
    return image;
}

bool OffscreenWriters::renderImagePNG(QWidget& view, const QString& path) {
    return OffscreenRender::savePNG(renderImage(view), path);
}

std::unique_ptr<QWidget> OffscreenWriters::framed(std::unique_ptr<QWidget> view, QSize frame) {
    auto holder = std::make_unique<QWidget>();
    holder->setFixedSize(frame);
    auto* layout = new QGridLayout(holder.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view->setParent(holder.get());
    // The layout centres a view that cannot grow to the frame.
    layout->addWidget(view.release(), 0, 0);
    return holder;
}

} // namespace tarvik
