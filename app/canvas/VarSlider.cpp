/*
 * Keeps one number and shows it on a slider and as text. Slider moves, arrow-key steps and the
 * rounding on first display all go through setValue, which stores the number, refreshes the
 * display with showValue and then reports to the owner. m_value is the reference and the slider
 * merely an approximation of it: a whole value is its own slider position, while a continuous one
 * is mapped onto a fixed number of positions.
 */
#include "canvas/VarSlider.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tarvik {

namespace {

/// A continuous slider moves in this many positions over its range.
constexpr int continuousPositions = 1000;

/// A whole value as a slider position; the slider's range ends where int ends.
int sliderPosition(double value) {
    // Clamped before the cast, because converting a double outside int's range is undefined: 3e9
    // becomes 2147483647.
    return static_cast<int>(std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

} // namespace

double VarSlider::rounded(double value) {
    return std::round(value);
}

QString VarSlider::valueText(double value, bool integer) {
    if (integer) {
        return QString::number(static_cast<qlonglong>(rounded(value)));
    }
    const QLocale locale;
    QString text = locale.toString(value, 'f', 2);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        // Zeros are cut only behind a decimal point, so 1.50 becomes 1.5, and 2.00 becomes 2 once
        // the bare point is dropped below.
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(point)) {
            text.chop(point.size());
        }
    }
    return text;
}

SliderFactory VarSlider::factory() {
    return [](const SliderRequest& request, QWidget* parent) -> QWidget* {
        return new VarSlider(request.value, request.low, request.high, request.integer,
                             request.onChange, request.close, parent);
    };
}

// The bounds may come in either order; they are sorted here because std::clamp in step needs the
// lower one first. Both callbacks are called without a check, so neither may be empty.
VarSlider::VarSlider(double value, double lower, double upper, bool integer,
                     std::function<void(double)> onChange, std::function<void()> close,
                     QWidget* parent)
    : QWidget(parent), m_value(value), m_lower(std::min(lower, upper)),
      m_upper(std::max(lower, upper)), m_integer(integer), m_onChange(std::move(onChange)),
      m_close(std::move(close)), m_slider(new QSlider(Qt::Horizontal, this)),
      m_label(new QLabel(this)), m_closeButton(new QToolButton(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    m_slider->setFixedWidth(160);
    // The slider and the close button take no focus, so arrow keys and Escape arrive at the
    // panel's own keyPressEvent.
    m_slider->setFocusPolicy(Qt::NoFocus);
    if (m_integer) {
        // Rounded inwards, so that each position lies within the bounds: 0.5 to 3.7 gives
        // positions 1 to 3.
        m_slider->setRange(sliderPosition(std::ceil(m_lower)), sliderPosition(std::floor(m_upper)));
        m_slider->setSingleStep(1);
    } else {
        m_slider->setRange(0, continuousPositions);
    }
    // Connected after the range is set: setting a range of 5 to 10 moves the slider from 0 to 5,
    // which would otherwise arrive here as a change by the user.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (m_showing) {
            return;
        }
        // Over a range of 0 to 20, position 250 gives 0 + 20 * 250 / 1000 = 5.
        setValue(m_integer ? position
                           : m_lower + (m_upper - m_lower) * position / continuousPositions);
    });
    layout->addWidget(m_slider, 0, Qt::AlignVCenter);

    QFont digits = m_label->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    m_label->setFont(digits);
    m_label->setMinimumWidth(40);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);

    m_closeButton->setAutoRaise(true);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    connect(m_closeButton, &QToolButton::clicked, this, [this] { m_close(); });
    layout->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 84));
    setGraphicsEffect(shadow);
    // Called directly rather than through setValue, so the starting value is displayed without
    // being reported.
    showValue();
}

void VarSlider::step(double delta) {
    // A range of 0 to 50 gives steps of 0.5, or 5 with Shift; a range of 0 to 0.5 would give 0.005
    // and is raised to 0.01.
    const double size = m_integer ? 1.0 : std::max(0.01, (m_upper - m_lower) / 100);
    setValue(std::clamp(m_value + size * delta, m_lower, m_upper));
}

bool VarSlider::handleArrowKey(const QKeyEvent& event) {
    double delta = 0;
    switch (event.key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        delta = 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        delta = -1;
        break;
    default:
        return false;
    }
    if (event.modifiers() & Qt::ShiftModifier) {
        delta *= 10;
    }
    step(delta);
    return true;
}

void VarSlider::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A whole-number panel started at 2.6 becomes 3 here and reports it; a start that is already
    // whole causes no call.
    if (m_integer) {
        setValue(rounded(m_value));
    }
    setFocus(Qt::OtherFocusReason);
}

void VarSlider::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_close();
        event->accept();
        return;
    }
    if (handleArrowKey(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The translucent background set in the constructor leaves the widget clear, so the rounded plate
// behind the controls has to be painted here.
void VarSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.92F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(material);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void VarSlider::setValue(double value) {
    if (value == m_value) {
        return;
    }
    // Stored before the report, so an owner that asks for value() inside onChange gets the new
    // number.
    m_value = value;
    showValue();
    m_onChange(m_integer ? rounded(value) : value);
}

void VarSlider::showValue() {
    // Without this flag the slider's coarser position would overwrite the value: over 0 to 1,
    // 0.3337 shows as position 334, which would come back as 0.334.
    m_showing = true;
    if (m_integer) {
        m_slider->setValue(sliderPosition(rounded(m_value)));
    } else if (m_upper > m_lower) {
        m_slider->setValue(static_cast<int>(
            std::lround((m_value - m_lower) / (m_upper - m_lower) * continuousPositions)));
    }
    m_showing = false;
    m_label->setText(valueText(m_value, m_integer));
}

} // namespace tarvik
