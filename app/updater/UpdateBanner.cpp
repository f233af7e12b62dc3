/*
 * Shows an offered release as a bar whose widgets are built once and then refilled from the
 * Updater's state. Each `changed` signal leads to refresh(), which reads the release and phase
 * anew, so the bar keeps no copy of either. The buttons call the Updater directly and change
 * nothing here; their effect comes back through the same signal. attach() picks the place for the
 * bar: a dock, a vertical layout or the window's top edge. In a dock, `wantedChanged` also shows
 * and hides the dock around the bar.
 */
#include "updater/UpdateBanner.h"

#include "updater/Updater.h"

#include <QBoxLayout>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

/// A filled circle in the accent colour with a white arrow down.
QPixmap downloadSymbol(const QColor& accent, int size, qreal ratio) {
    // The pixmap is sized in device pixels but painted in logical units: size 18 at ratio 2 gives
    // 36 × 36 pixels, while the coordinates below still run from 0 to 18.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so the corners outside the circle must be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    // Half a unit of inset keeps the smoothed edge from being cut off at the pixmap's border.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    QPen arrow(Qt::white, size / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(arrow);
    // With the accent brush still set, the open path of the head would be filled and cover the
    // lower part of the shaft.
    painter.setBrush(Qt::NoBrush);
    // At size 18 the shaft runs from y 4.86 to 12.6 at x 9, and the head spreads 3.24 to each
    // side, starting at y 9.36.
    const qreal c = size / 2.0;
    painter.drawLine(QPointF(c, size * 0.27), QPointF(c, size * 0.70));
    QPainterPath head;
    head.moveTo(c - size * 0.18, size * 0.52);
    head.lineTo(c, size * 0.70);
    head.lineTo(c + size * 0.18, size * 0.52);
    painter.drawPath(head);
    return pixmap;
}

// Scales a copy, so the caller's font stays as it is: 10 points at 0.85 become 8.5. The font must
// be sized in points, as pointSizeF() is -1 for one sized in pixels.
QFont smaller(QFont font, qreal factor) {
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

} // namespace

// The child widgets start without a parent and get this one when the layouts take them in. The
// updater is held by reference and has to outlive the bar.
UpdateBanner::UpdateBanner(Updater& updater, QWidget* parent)
    : QFrame(parent), m_updater(updater), m_title(new QLabel), m_detail(new QLabel),
      m_progress(new QProgressBar), m_status(new QLabel), m_later(new QPushButton),
      m_now(new QPushButton) {
    setObjectName(QStringLiteral("updateBanner"));
    // An opaque background is needed where the bar lies over the window's content instead of
    // beside it.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFrameShape(QFrame::NoFrame);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    column->addLayout(row);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    auto* symbol = new QLabel;
    symbol->setPixmap(
        downloadSymbol(palette().color(QPalette::Highlight), 18, devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    m_title->setObjectName(QStringLiteral("updateTitle"));
    QFont bold = smaller(font(), 0.95);
    bold.setBold(true);
    m_title->setFont(bold);
    m_detail->setObjectName(QStringLiteral("updateDetail"));
    m_detail->setFont(smaller(font(), 0.85));
    text->addWidget(m_title);
    text->addWidget(m_detail);
    row->addLayout(text);
    row->addStretch(1);

    m_progress->setObjectName(QStringLiteral("updateProgress"));
    // An empty range makes the bar a busy indicator; the phase carries no amount that could be
    // shown as a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(60, 8);
    m_status->setObjectName(QStringLiteral("updateStatus"));
    m_status->setFont(smaller(font(), 0.85));
    m_later->setObjectName(QStringLiteral("updateLater"));
    m_later->setText(QStringLiteral("Aktualizovat později"));
    m_now->setObjectName(QStringLiteral("updateNow"));
    m_now->setText(QStringLiteral("Aktualizovat"));
    m_now->setDefault(true);
    // The order of the list is the order from left to right. The casts give the list one element
    // type.
    for (QWidget* item : {static_cast<QWidget*>(m_progress), static_cast<QWidget*>(m_status),
                          static_cast<QWidget*>(m_later), static_cast<QWidget*>(m_now)}) {
        row->addWidget(item, 0, Qt::AlignVCenter);
    }
    connect(m_later, &QPushButton::clicked, &m_updater, &Updater::postpone);
    connect(m_now, &QPushButton::clicked, &m_updater, &Updater::install);
    connect(&m_updater, &Updater::changed, this, &UpdateBanner::refresh);
    // Fills the texts before the first signal. Nobody can be connected to `wantedChanged` yet, so
    // attach() sets the dock's visibility itself.
    refresh();
}

bool UpdateBanner::wanted() const {
    return m_updater.available() && !m_updater.postponed();
}

// Reading the release is valid only because wanted() has found one. When the bar is not wanted,
// the old texts stay in the hidden widgets.
void UpdateBanner::refresh() {
    const bool shown = wanted();
    if (shown) {
        using Kind = Updater::Phase::Kind;
        const Updater::Release& release = *m_updater.available();
        const Updater::Phase& phase = m_updater.phase();
        m_title->setText(QStringLiteral("Je dostupný Tarvik ") +
                         QString::fromStdString(release.version));
        if (phase.kind == Kind::failed) {
            m_detail->setText(phase.message);
            // The same label serves failures and notes, so each branch sets the style, wrapping
            // and height limit that the other one changes.
            m_detail->setStyleSheet(QStringLiteral("color: #d0302a;"));
            m_detail->setWordWrap(true);
            // Two lines at most: the message is cut rather than growing the bar.
            m_detail->setMaximumHeight(2 * m_detail->fontMetrics().lineSpacing());
        } else {
            m_detail->setText(release.notes ? QString::fromStdString(*release.notes) : QString());
            // The colour from the style sheet would override the palette role set below.
            m_detail->setStyleSheet(QString());
            m_detail->setWordWrap(false);
            m_detail->setMaximumHeight(QWIDGETSIZE_MAX);
            m_detail->setForegroundRole(QPalette::PlaceholderText);
        }
        // Missing and empty notes both hide the line, so the title stands alone without a gap.
        m_detail->setVisible(phase.kind == Kind::failed ||
                             (release.notes && !release.notes->empty()));
        const bool busy = phase.kind == Kind::downloading || phase.kind == Kind::installing;
        // Progress and buttons exclude each other. A failed phase is not busy, so the buttons
        // return and the install can be tried again.
        m_progress->setVisible(busy);
        m_status->setVisible(busy);
        m_status->setText(phase.kind == Kind::installing ? QStringLiteral("Instaluju…")
                                                         : QStringLiteral("Stahuju…"));
        m_later->setVisible(!busy);
        m_now->setVisible(!busy);
    }
    // Without a parent yet it would open as a window of its own.
    if (parentWidget() != nullptr) {
        setVisible(shown);
    }
    // Sent on every refresh, even when the value is the same as before.
    emit wantedChanged(shown);
}

// The bar is created without a parent, so its constructor does not show it as a window. The dock
// or the window then owns it, and the caller must not delete the returned pointer.
UpdateBanner* UpdateBanner::attach(QWidget& window, Updater& updater) {
    auto* banner = new UpdateBanner(updater);
    if (auto* main = qobject_cast<QMainWindow*>(&window)) {
        // A title-less dock above the central widget: the content starts below it, the
        // central widget stays the window's own.
        auto* dock = new QDockWidget(main);
        dock->setObjectName(QStringLiteral("updateBannerDock"));
        // An empty widget replaces the title bar that the dock would draw by default.
        dock->setTitleBarWidget(new QWidget(dock));
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        dock->setAllowedAreas(Qt::TopDockWidgetArea);
        dock->setWidget(banner);
        // Keeps the dock out of the main window's context menu, where the user could switch it
        // against the updater's state.
        dock->toggleViewAction()->setVisible(false);
        main->addDockWidget(Qt::TopDockWidgetArea, dock);
        dock->setVisible(banner->wanted());
        connect(banner, &UpdateBanner::wantedChanged, dock, &QWidget::setVisible);
        return banner;
    }
    // Setting a parent leaves a widget hidden, hence the explicit setVisible() at the end.
    banner->setParent(&window);
    // Without a layout the cast gives null, which leads to the same branch as a horizontal or grid
    // layout.
    if (auto* box = qobject_cast<QBoxLayout*>(window.layout());
        box != nullptr && box->direction() == QBoxLayout::TopToBottom) {
        box->insertWidget(0, banner);
    } else {
        // No column to join: the bar lies over the top edge instead.
        banner->setGeometry(0, 0, window.width(), banner->sizeHint().height());
    }
    banner->setVisible(banner->wanted());
    return banner;
}

} // namespace tarvik
