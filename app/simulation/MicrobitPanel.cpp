/*
 * Builds a column of widgets that shows and edits the state of one MicrobitBoardView. The
 * constructor creates the rows from top to bottom, then connects the view's two signals and runs
 * both handlers once, so the controls start with current values. Data comes out of the view
 * through showSnapshot (radio chip, pin chips, legend) and showState (sliders, readouts, radio
 * group), and goes back in through the view's setters, which the controls call. showState blocks
 * widget signals while it writes, so a refresh never returns to the view as an edit. The sliders
 * hold whole hundredths, so values are multiplied by sliderScale on the way to a slider and
 * divided by it on the way back.
 */
#include "simulation/MicrobitPanel.h"

#include "catalog/BoardPinout.h"
#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"
#include "simulation/BoardSection.h"
#include "simulation/GroupPressChip.h"
#include "simulation/MicrobitBoardView.h"
#include "simulation/MicrobitLegend.h"
#include "simulation/MicrobitTiltPad.h"
#include "simulator/NumberText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace tarvik {

namespace {

const QColor pink(255, 45, 85);
const QColor orange(255, 149, 0);
const QColor red(255, 59, 48);
const QColor green(52, 199, 89);

// Works on its own copy, so a palette or constant colour passed in keeps its alpha.
QColor faded(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

QString tint(const QColor& colour) {
    return QStringLiteral("color: %1;").arg(colour.name());
}

QLabel* symbolLabel(const QString& name, QColor colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(BoardPaint::symbol(name, colour, size));
    label->setFixedWidth(size + 2);
    return label;
}

/// The chip of an edge pin: its value, red while the program drives it, green otherwise.
GroupPressChip::Look pinLook(const MicrobitBoardView& view, const BoardPinout::Pin& pin,
                             const QFont& font) {
    // The caller must have checked pin.dout, since it is dereferenced here without a test;
    // makeChips skips the pins that lack it.
    const VirtualBoard::Snapshot& s = view.snapshot();
    const int out = *pin.dout;
    const std::optional<double> level = MicrobitBoardView::outputLevel(s, out);
    // A pin without a digital input counts as off; the test also guards the dereference of pin.di.
    const bool inputOn = pin.di && MicrobitBoardView::inputOn(s, *pin.di);
    QString value;
    // A PWM value takes precedence over the plain level and is printed as the number itself. The
    // pwm list may be shorter than the output number, so the size is compared before indexing.
    if (std::size_t(out) < s.pwm.size() && s.pwm[std::size_t(out)]) {
        value = QString::number(*s.pwm[std::size_t(out)]);
    } else if (!level) {
        value = inputOn ? QStringLiteral("1") : QStringLiteral("0");
    } else {
        value = *level > 0 ? QStringLiteral("1") : QStringLiteral("0");
    }
    // The ink tells who sets the pin and the background tells whether it is on. An output driven
    // to 0 is red with the weak 0.1 background; a pressed input without an output level is green
    // with the strong 0.3 one.
    const QColor ink = level ? red : green;
    const bool on = level ? *level > 0 : inputOn;
    GroupPressChip::Look look{QString::fromStdString(pin.label) + QStringLiteral("  ") + value,
                              ink,
                              faded(ink, on ? 0.3 : 0.1),
                              std::nullopt,
                              QString::fromStdString(pin.roleTexts(BoardPinout::microbit())),
                              font};
    // Only a pin with no output level offers its input for pressing; while the program drives the
    // pin, inputs stays nullopt.
    if (pin.di && !level) {
        look.inputs = std::vector<int>{*pin.di};
    }
    return look;
}

} // namespace

MicrobitPanel::MicrobitPanel(MicrobitBoardView& view, QWidget* footer, QWidget* parent)
    : QWidget(parent), m_view(view) {
    setMinimumWidth(332);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(9, 9, 9, 9);
    column->setSpacing(7);
    column->addWidget(makeHeader());
    column->addWidget(makeChips());
    column->addWidget(makeMotion());
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);
    column->addWidget(makeRadioRow());
    auto* last = new QHBoxLayout;
    m_legend = new MicrobitLegend(view, this);
    last->addWidget(m_legend);
    last->addStretch(1);
    // The panel becomes the footer's Qt parent and so deletes it with itself. The pointer is used
    // without a test, so the caller has to pass a real widget.
    footer->setParent(this);
    last->addWidget(footer);
    column->addLayout(last);

    // Connected only after all rows exist: showSnapshot uses the radio chip, the pin chips and the
    // legend, and showState uses the sliders, their readouts and the group box, all without null
    // tests.
    connect(&view, &MicrobitBoardView::snapshotChanged, this, &MicrobitPanel::showSnapshot);
    connect(&view, &MicrobitBoardView::stateChanged, this, &MicrobitPanel::showState);
    // The signals report later changes only, so these two calls fill in the values the view
    // already has.
    showSnapshot();
    showState();
}

QString MicrobitPanel::transmissionText(const VirtualBoard::Snapshot& s) {
    // The empty result is also the sign by which showSnapshot hides the radio chip.
    if (!s.microbitLastTx) {
        return {};
    }
    return QStringLiteral("TX sk.%1: %2").arg(s.microbitLastTx->group).arg(s.microbitLastTx->value);
}

QWidget* MicrobitPanel::makeHeader() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QFont semibold = BoardPaint::font(*this, 10);
    semibold.setWeight(QFont::DemiBold);
    const QColor quaternary = faded(palette().color(QPalette::WindowText), 0.1);
    // The chip gets a function instead of a fixed look, so the look can be computed again after
    // construction. The font and background are captured by value because the function outlives
    // this method.
    m_both = new GroupPressChip(
        m_view,
        [this, semibold, quaternary] {
            return GroupPressChip::Look{QStringLiteral("A + B"),
                                        palette().color(QPalette::WindowText),
                                        quaternary,
                                        std::vector<int>{0, 1},
                                        QStringLiteral("Stiskne současně tlačítka A a B"),
                                        semibold};
        },
        row);
    layout->addWidget(m_both);
    layout->addWidget(
        symbolLabel(QStringLiteral("cpu.fill"), BoardPaint::secondary(*this), 11, row));
    auto* title = new QLabel(QStringLiteral("BBC micro:bit V2 – senzory & rádio"), row);
    title->setFont(SectionCard::titleFont(*this));
    title->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(title);
    layout->addStretch(1);
    m_radioChip = new QLabel(row);
    QFont mono = BoardPaint::font(*this, 9.5, false, true);
    mono.setWeight(QFont::DemiBold);
    m_radioChip->setFont(mono);
    // The background repeats the components of pink with alpha 46 of 255, about 18 percent.
    // Changing pink alone would change the text but not the background.
    m_radioChip->setStyleSheet(QStringLiteral("color: %1; background: rgba(255, 45, 85, 46); "
                                              "border-radius: 7px; padding: 1px 6px;")
                                   .arg(pink.name()));
    m_radioChip->setToolTip(QStringLiteral("Poslední hodnota odvysílaná blokem MicrobitRadioSend"));
    layout->addWidget(m_radioChip);
    return row;
}

QWidget* MicrobitPanel::makeChips() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QFont mono = BoardPaint::font(*this, 10, false, true);
    // The order of the numbers is the order in m_chips, which pinChips hands out. A skipped pin
    // leaves no gap, so an index matches a pin only while none is skipped.
    for (const int number : {8, 12, 16}) {
        const BoardPinout::Pin* pin = BoardPinout::microbit().pin(number);
        if (pin == nullptr || !pin->dout) {
            continue;
        }
        // The chip's function keeps the pin pointer and reads the pin again for each look, so the
        // pinout entry must live at least as long as the chip.
        m_chips.push_back(new GroupPressChip(
            m_view, [this, pin, mono] { return pinLook(m_view, *pin, mono); }, row));
        layout->addWidget(m_chips.back());
    }
    layout->addStretch(1);
    return row;
}

// Appends one row (symbol, title, slider, optional readout) to the layout of rows and returns the
// slider unconnected; makeMotion connects it. Passing nullptr for text gives a row without a
// readout, otherwise the new label is stored through the pointer.
QSlider* MicrobitPanel::addSensorRow(QWidget* rows, const QString& symbol, QColor colour,
                                     const QString& title, double minimum, double maximum,
                                     QLabel** text) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(symbolLabel(symbol, colour, 10, rows));
    auto* name = new QLabel(title, rows);
    name->setFont(BoardPaint::font(*this, 10));
    name->setFixedWidth(46);
    row->addWidget(name);
    auto* slider = new QSlider(Qt::Horizontal, rows);
    // The limits are given in the sensor's unit and scaled to hundredths: -10 to 60 becomes -1000
    // to 6000, one slider step being 0.01. Rounding instead of truncating keeps a limit exact when
    // the product falls just below a whole number.
    slider->setRange(int(std::lround(minimum * sliderScale)),
                     int(std::lround(maximum * sliderScale)));
    // The row without a readout gets a narrower slider; makeMotion puts the clap button into that
    // row.
    slider->setFixedWidth(text != nullptr ? 86 : 78);
    row->addWidget(slider);
    if (text != nullptr) {
        *text = new QLabel(rows);
        (*text)->setFont(BoardPaint::font(*this, 9.5, false, true));
        (*text)->setFixedWidth(38);
        (*text)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(*text);
    }
    // The cast is unchecked, so rows must already carry a QVBoxLayout when this is called.
    static_cast<QVBoxLayout*>(rows->layout())->addLayout(row);
    return slider;
}

// Lays out the tilt pad with its two buttons on the left and the four sensor rows on the right.
// The sliders are connected at the end, when their ranges are already set, so setting up a range
// sends nothing to the view.
QWidget* MicrobitPanel::makeMotion() {
    auto* block = new QWidget(this);
    auto* layout = new QHBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* tilt = new QVBoxLayout;
    tilt->setSpacing(4);
    m_pad = new MicrobitTiltPad(m_view, block);
    tilt->addWidget(m_pad);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    m_level = new QPushButton(QStringLiteral("Rovně"), block);
    m_shake = new QPushButton(QStringLiteral("Zatřást"), block);
    m_shake->setStyleSheet(tint(orange));
    m_shake->setToolTip(QStringLiteral("Zatřese micro:bitem (výstup Shake = 1)"));
    for (QPushButton* button : {m_level, m_shake}) {
        button->setFont(BoardPaint::font(*this, 9));
        buttons->addWidget(button);
    }
    tilt->addLayout(buttons);
    tilt->addStretch(1);
    layout->addLayout(tilt);
    // Levelling writes both angles as 0 to the view; the pad is not moved directly, it redraws
    // from the view's state when stateChanged arrives.
    connect(m_level, &QPushButton::clicked, this, [this] { m_view.setTilt(0, 0); });
    connect(m_shake, &QPushButton::clicked, this, [this] { m_view.shake(); });

    auto* rows = new QWidget(block);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(5);
    m_light = addSensorRow(rows, QStringLiteral("sun.max.fill"), QColor(255, 204, 0),
                           QStringLiteral("Světlo"), 0, 255, &m_lightText);
    m_temperature = addSensorRow(rows, QStringLiteral("thermometer.medium"), orange,
                                 QStringLiteral("Čip"), -10, 60, &m_temperatureText);
    m_compass = addSensorRow(rows, QStringLiteral("location.north.line.fill"), QColor(50, 173, 230),
                             QStringLiteral("Kompas"), 0, 359, &m_compassText);
    m_mic = addSensorRow(rows, QStringLiteral("mic.fill"), pink, QStringLiteral("Mikrofon"), 0, 255,
                         nullptr);
    m_clap = new QPushButton(QStringLiteral("Tlesk!"), rows);
    m_clap->setFont(BoardPaint::font(*this, 9, true));
    m_clap->setStyleSheet(tint(pink));
    m_clap->setToolTip(
        QStringLiteral("Krátký zvukový špičkový pulz (sepne výstup Clap na bloku MicrobitSound)"));
    // Picks the layout added last, which is the microphone row, and appends the button to it. This
    // has to stay directly after the microphone's addSensorRow call, or the button lands in
    // another row.
    rowsLayout->itemAt(rowsLayout->count() - 1)->layout()->addWidget(m_clap);
    layout->addWidget(rows, 0, Qt::AlignTop);

    // Turns a slider position back into the sensor's unit, the reverse of place in showState: 2150
    // becomes 21.5. The conversion to double comes first, as an integer division would drop the
    // hundredths.
    const auto scaled = [](int value) { return double(value) / sliderScale; };
    connect(m_light, &QSlider::valueChanged, this,
            [this, scaled](int v) { m_view.setLightLevel(scaled(v)); });
    connect(m_temperature, &QSlider::valueChanged, this,
            [this, scaled](int v) { m_view.setChipTemperature(scaled(v)); });
    connect(m_compass, &QSlider::valueChanged, this,
            [this, scaled](int v) { m_view.setHeading(scaled(v)); });
    connect(m_mic, &QSlider::valueChanged, this,
            [this, scaled](int v) { m_view.setMicLevel(scaled(v)); });
    connect(m_clap, &QPushButton::clicked, this, [this] { m_view.clap(); });
    return block;
}

// Builds the radio sender. Group and value go to the view as they are edited, so the send button
// only has to trigger the sending.
QWidget* MicrobitPanel::makeRadioRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(symbolLabel(QStringLiteral("antenna.radiowaves.left.and.right"),
                                  QColor(175, 82, 222), 11, row));
    auto* title = new QLabel(QStringLiteral("Rádio sk."), row);
    QFont medium = BoardPaint::font(*this, 10);
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    layout->addWidget(title);
    const QFont mono = BoardPaint::font(*this, 10, false, true);
    m_group = new QSpinBox(row);
    m_group->setRange(0, 83);
    m_group->setFont(mono);
    layout->addWidget(m_group);
    auto* valueTitle = new QLabel(QStringLiteral("hodn."), row);
    valueTitle->setFont(BoardPaint::font(*this, 10));
    valueTitle->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(valueTitle);
    m_value = new QLineEdit(row);
    m_value->setPlaceholderText(QStringLiteral("0"));
    m_value->setFixedWidth(56);
    m_value->setFont(mono);
    // Written with the same locale that later parses the field, so the text shown can be read
    // back. showState does not touch this field, so a refresh cannot overwrite what the user is
    // typing.
    m_value->setText(QLocale::system().toString(m_view.state().radioValue));
    layout->addWidget(m_value);
    m_send = new QPushButton(QStringLiteral("Poslat"), row);
    m_send->setFont(BoardPaint::font(*this, 9));
    m_send->setToolTip(
        QStringLiteral("Odešle paket do bloku MicrobitRadioRecv na zvolené skupině"));
    layout->addWidget(m_send);
    layout->addStretch(1);

    // Fires for changes made by the user; showState sets the box with its signals blocked.
    connect(m_group, &QSpinBox::valueChanged, this,
            [this](int group) { m_view.setRadioGroup(group); });
    // textEdited is emitted for typing but not for setText, so filling the field from code does
    // not come back as an edit.
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const qlonglong value = QLocale::system().toLongLong(text.trimmed(), &ok);
        // Text that is no whole number, such as an empty field or a lone minus sign, is ignored
        // and the view keeps its last value.
        if (ok) {
            // Parsing in 64 bits lets a number too big for int be limited instead of rejected:
            // 3000000000 becomes 2147483647. A number too big even for 64 bits fails to parse and
            // is ignored.
            m_view.setRadioValue(int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(),
                                                           std::numeric_limits<int>::max())));
        }
    });
    // Takes no arguments from the widgets: the view already holds the group and the last valid
    // value from the two handlers above.
    connect(m_send, &QPushButton::clicked, this, [this] { m_view.sendRadio(); });
    return row;
}

// Refreshes what depends on the running program. Runs at each snapshotChanged and once from the
// constructor.
void MicrobitPanel::showSnapshot() {
    const QString tx = transmissionText(m_view.snapshot());
    m_radioChip->setText(tx);
    // Without a transmission the whole chip is hidden, as its padding and background would
    // otherwise show as an empty pill.
    m_radioChip->setVisible(!tx.isEmpty());
    for (GroupPressChip* chip : m_chips) {
        chip->refresh();
    }
    m_legend->update();
}

// Copies the view's state into the controls, whether the change came from these controls or from
// elsewhere.
void MicrobitPanel::showState() {
    const MicrobitViewState& s = m_view.state();
    // The blocker is needed because a slider holds only hundredths: 0.123 is placed as 12, and an
    // unblocked valueChanged would write 0.12 back to the view.
    const auto place = [](QSlider* slider, double value) {
        const QSignalBlocker blocker(slider);
        slider->setValue(int(std::lround(value * sliderScale)));
    };
    place(m_light, s.lightLevel);
    place(m_temperature, s.chipTempC);
    place(m_compass, s.heading);
    place(m_mic, s.micLevel);
    // The readouts are computed from the state, not from the slider positions. Light and heading
    // are rounded to whole numbers, so 127.5 reads 128; the temperature keeps one decimal.
    m_lightText->setText(QString::number(std::lround(s.lightLevel)));
    m_temperatureText->setText(QString::fromStdString(NumberText::fixed(s.chipTempC, 1)) +
                               QStringLiteral("°"));
    m_compassText->setText(QString::number(std::lround(s.heading)) + QStringLiteral("°"));
    {
        // Same reason as for the sliders: without the blocker, showing the group would call
        // setRadioGroup again. The braces end the blocking right after the write.
        const QSignalBlocker blocker(m_group);
        m_group->setValue(s.radioGroup);
    }
}

// Draws the panel's background under its child widgets, as two filled shapes instead of an
// outline.
void MicrobitPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BoardColors::faded(palette().color(QPalette::WindowText), 0.08));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    // The second shape is inset by one point on each side, so a one-point ring of the first stays
    // visible as the border. Its radius is 7 instead of 8 to keep the corners of both concentric.
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
}

} // namespace tarvik
