/*
 * Shows the simulated car with its field, track picker, readings and remote, and passes the user's
 * actions back to the simulator. takeSnapshot is the centre: it applies the stored track and the
 * held key, copies the car's state and hands it to showCar, which fills the widgets or hides the
 * panel. Board snapshots, the start button and field drags all end there. The track travels
 * through the settings store, while start, drag and remote keys go straight to the simulator
 * through perform.
 */
#include "simulation/CutebotPanel.h"

#include "settings/SettingsStore.h"
#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"
#include "simulation/BoardSettings.h"
#include "simulation/CutebotField.h"
#include "simulation/CutebotRemote.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/Simulator.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>

namespace tarvik {

namespace {

// The order is shared with the values array in showCar, which also hides row 4, the servos, by its
// index.
const char* const rowLabels[] = {"Kola", "Otočení", "Čára", "Sonar", "Serva"};

/// The panel's card: the control background with a faint outline.
class CardBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The outline comes from two filled shapes: the faded one covers the full area and the base
    // colour is laid over it one pixel in, with radius 7 instead of 8 so the rim stays even around
    // the corners.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BoardColors::faded(palette().color(QPalette::WindowText), 0.08));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
};

} // namespace

CutebotPanel::CutebotPanel(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent), m_track(new QComboBox), m_start(new QPushButton),
      m_field(new CutebotField), m_remote(new CutebotRemote), m_grid(new QGridLayout),
      m_crash(new QLabel) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new CardBackground(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Virtuální Cutebot Pro"), card);
    title->setFont(SectionCard::titleFont(*this));
    title->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(title);
    // Items are added in allTracks order because the picker's index is what gets stored and later
    // indexes allTracks. The title's size is passed along, so its data needs no terminating zero.
    for (const VirtualCutebot::Track track : VirtualCutebot::allTracks) {
        m_track->addItem(QString::fromUtf8(VirtualCutebot::title(track).data(),
                                           qsizetype(VirtualCutebot::title(track).size())));
    }
    const std::int64_t stored = view.settings().store().integerValue(trackKey);
    // The range is tested before narrowing to int. A stored value outside 0-3 leaves the picker
    // without a selection.
    m_track->setCurrentIndex(stored >= 0 && stored <= 3 ? int(stored) : -1);
    header->addWidget(m_track);
    m_start->setText(QStringLiteral("Na start"));
    header->addWidget(m_start);
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(m_field);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(14);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(2);
    QFont caption = BoardPaint::font(*this, 10, false, true);
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QString::fromUtf8(rowLabels[i]), card);
        label->setForegroundRole(QPalette::PlaceholderText);
        auto* value = new QLabel(card);
        label->setFont(caption);
        value->setFont(caption);
        m_grid->addWidget(label, i, 0);
        m_grid->addWidget(value, i, 1);
        m_rows.emplace_back(label, value);
    }
    m_crash->setText(QStringLiteral("Narazil!"));
    QFont bold = caption;
    bold.setBold(true);
    m_crash->setFont(bold);
    m_crash->setStyleSheet(QStringLiteral("color: #ff3b30;"));
    // Row 5 lies just below the five readings, in the value column.
    m_grid->addWidget(m_crash, 5, 1);
    bottom->addLayout(m_grid);
    bottom->setAlignment(m_grid, Qt::AlignTop);
    auto* remoteColumn = new QVBoxLayout;
    auto* remoteTitle = new QLabel(QStringLiteral("IR ovladač"), card);
    remoteTitle->setFont(BoardPaint::font(*this, 8));
    remoteTitle->setForegroundRole(QPalette::PlaceholderText);
    remoteColumn->addWidget(remoteTitle, 0, Qt::AlignHCenter);
    remoteColumn->addWidget(m_remote, 0, Qt::AlignHCenter);
    remoteColumn->addStretch(1);
    bottom->addLayout(remoteColumn);
    bottom->addStretch(1);
    column->addLayout(bottom);

    // activated fires for the user's choice only, so the setCurrentIndex calls here and in showCar
    // never write the setting back. The car itself gets the new track at the next takeSnapshot.
    connect(m_track, &QComboBox::activated, this,
            [this](int index) { m_view.settings().store().set(trackKey, std::int64_t(index)); });
    // Taking a snapshot right after the change shows the new position without waiting for the next
    // board snapshot.
    connect(m_start, &QPushButton::clicked, this, [this] {
        m_view.perform([](Simulator& sim) { sim.cutebot.placeAtStart(); });
        takeSnapshot();
    });
    connect(m_field, &CutebotField::dragged, this, [this](VirtualCutebot::Point position) {
        m_view.perform([position](Simulator& sim) { sim.cutebot.setPosition(position); });
        takeSnapshot();
    });
    connect(m_remote, &CutebotRemote::pressedChanged, this, [this](int code) {
        m_view.perform([code](Simulator& sim) { sim.cutebot.remoteKey = code; });
    });
    // Stays hidden until showCar has a car to show.
    setVisible(false);
}

// The board snapshot serves only as a signal to refresh; the car's state is read from the
// simulator itself.
void CutebotPanel::setSnapshot(const VirtualBoard::Snapshot&) {
    takeSnapshot();
}

// The setting and the held key are read before entering perform, so the lambda touches nothing but
// the simulator and local variables. car is captured by reference and read right afterwards, which
// relies on perform having run the lambda when it returns.
void CutebotPanel::takeSnapshot() {
    std::optional<CutebotCar> car;
    const std::int64_t stored = m_view.settings().store().integerValue(trackKey);
    const int pressed = m_remote->pressed();
    m_view.perform([&car, stored, pressed](Simulator& sim) {
        VirtualCutebot& cutebot = sim.cutebot;
        // For a car the program has not used, car stays empty and showCar hides the panel.
        if (!cutebot.used()) {
            return;
        }
        if (stored >= 0 && stored <= 3) {
            const VirtualCutebot::Track track = VirtualCutebot::allTracks[std::size_t(stored)];
            // This runs on every refresh, so the track is set only when it really differs.
            if (track != cutebot.track()) {
                cutebot.setTrack(track);
            }
        }
        // Written again at each refresh, 0 for no key, so the car follows the remote even without
        // a new pressedChanged.
        cutebot.remoteKey = pressed;
        car = CutebotCar::of(cutebot);
    });
    m_car = car;
    showCar();
}

// lround rounds halves away from zero: 12.5 shows as 13 and -12.5 as -13.
QString CutebotPanel::speedsText(const CutebotCar& car) {
    return QStringLiteral("%1 / %2 cm/s")
        .arg(std::lround(car.speeds.left))
        .arg(std::lround(car.speeds.right));
}

// One dot per sensor in array order, filled where it is set, then the offset: the middle two set
// with offset 0 give "○ ● ● ○  0".
QString CutebotPanel::lineText(const CutebotCar& car) {
    QStringList dots;
    for (const bool seen : car.sensors) {
        dots << (seen ? QStringLiteral("●") : QStringLiteral("○"));
    }
    return dots.join(QLatin1Char(' ')) + QStringLiteral("  ") + QString::number(car.offset);
}

// A distance of 0 means no reading here, just as the field draws no beam for it.
QString CutebotPanel::sonarText(const CutebotCar& car) {
    return car.sonar == 0 ? QStringLiteral("nic") : QStringLiteral("%1 cm").arg(car.sonar);
}

// Servos at 90, 90, 45 and 90 with the motor at 50 give "90° 90° 45° 90°  M 50 %"; with the motor
// at 0 the last part is left out.
std::optional<QString> CutebotPanel::servosText(const CutebotCar& car) {
    if (car.motor == 0 && car.servos == std::array<int, 4>{90, 90, 90, 90}) {
        return std::nullopt;
    }
    QStringList angles;
    for (const int angle : car.servos) {
        angles << QStringLiteral("%1°").arg(angle);
    }
    QString text = angles.join(QLatin1Char(' '));
    if (car.motor != 0) {
        text += QStringLiteral("  M %1 %").arg(car.motor);
    }
    return text;
}

void CutebotPanel::showCar() {
    setVisible(m_car.has_value());
    // The widgets keep their old contents while hidden; they are refilled before they matter
    // again.
    if (!m_car) {
        return;
    }
    const CutebotCar& car = *m_car;
    m_field->setCar(car);
    const int index = m_track->currentIndex();
    const std::int64_t stored = m_view.settings().store().integerValue(trackKey);
    // Brings the picker in line when the setting was changed elsewhere. A value out of range
    // leaves the selection as it is.
    if (stored >= 0 && stored <= 3 && index != int(stored)) {
        m_track->setCurrentIndex(int(stored));
    }
    const std::optional<QString> servos = servosText(car);
    // One text for each row the constructor made; adding a row needs an entry here too, or the
    // loop would read past the end.
    const QString values[] = {
        speedsText(car), QStringLiteral("%1° / %2°").arg(car.angles.left).arg(car.angles.right),
        lineText(car), sonarText(car), servos.value_or(QString())};
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].second->setText(values[i]);
    }
    // Both labels are hidden together, so no caption is left without its value.
    m_rows[4].first->setVisible(servos.has_value());
    m_rows[4].second->setVisible(servos.has_value());
    m_crash->setVisible(car.crashed);
}

std::optional<QString> CutebotPanel::reading(const QString& label) const {
    for (const auto& [name, value] : m_rows) {
        if (name->text() == label) {
            // isVisibleTo asks whether the label would show if the panel did, so a hidden panel
            // still gives its readings and only a hidden row gives none.
            return value->isVisibleTo(this) ? std::optional(value->text()) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool CutebotPanel::showsCrash() const {
    return m_crash->isVisibleTo(this);
}

} // namespace tarvik
