/*
 * Presents a listing of cloud projects to item views as a flat table, one row per project. show()
 * takes in the listing with its place and sync states, setTransfers() the running transfers, and
 * data() composes every cell on request, so nothing derived is stored. States and transfers sit in
 * maps keyed by project id rather than by row, so a reordered listing needs no remapping, and an
 * id without a row does no harm. Titles, dates, the device and dragging also depend on the place,
 * which show() sets together with the rows.
 */
#include "cloud/CloudProjectModel.h"

#include "cloud/CloudStatusLook.h"
#include "cloud/CloudTexts.h"

#include <QMimeData>

#include <algorithm>
#include <set>

namespace tarvik {

// Missing optional fields leave a mark off: no favorite value means no star, and a project without
// a role is not marked read-only. Only the exact role "read" sets that mark.
CloudNameMarks CloudNameMarks::of(const TarvikIDClient::CloudProject& project) {
    CloudNameMarks marks;
    marks.star = project.favorite.value_or(false);
    if (project.ownerName) {
        marks.owner = QStringLiteral("od ") + QString::fromStdString(*project.ownerName);
    }
    marks.readOnly = project.role && *project.role == "read";
    marks.link = project.shareURL.has_value();
    return marks;
}

// The clock starts as the system time and can be replaced through setClock(). data() calls it at
// each read of a date cell, so it must never be empty.
CloudProjectModel::CloudProjectModel(QObject* parent)
    : QAbstractTableModel(parent), m_clock([] { return std::chrono::system_clock::now(); }) {}

void CloudProjectModel::show(std::vector<TarvikIDClient::CloudProject> projects, bool inTrash,
                             bool inShared, std::map<std::string, CloudLibrary::SyncState> states) {
    // Same rows means the same place kind and the same ids in the same order. Going from [a, b] to
    // [b, a] or to [a] fails the test and resets the model, while a renamed project passes it.
    const bool sameRows =
        inTrash == m_inTrash &&
        std::ranges::equal(projects, m_projects, {}, &TarvikIDClient::CloudProject::id,
                           &TarvikIDClient::CloudProject::id);
    if (sameRows) {
        m_projects = std::move(projects);
        m_states = std::move(states);
        m_inShared = inShared;
        // With no rows the last index would be built from row -1, so an empty listing that stays
        // empty signals nothing.
        if (!m_projects.empty()) {
            // No role list is given, which tells views that every role may have changed, the
            // status and device roles included.
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
        }
        return;
    }
    // Compared before m_inTrash is overwritten below; afterwards the two would be equal.
    const bool headerChanged = inTrash != m_inTrash;
    // All four members change between begin and end, because views read the model again as soon as
    // endResetModel() signals.
    beginResetModel();
    m_projects = std::move(projects);
    m_states = std::move(states);
    m_inTrash = inTrash;
    m_inShared = inShared;
    endResetModel();
    if (headerChanged) {
        // Only the date column's title depends on the trash, so the signal covers that one
        // section.
        emit headerDataChanged(Qt::Horizontal, date, date);
    }
}

// Replaces the whole set, so a project missing from the new map loses its progress. An equal map
// returns without a signal, which spares repaints when nothing moved. Only the name column is
// announced, and only for progressRole.
void CloudProjectModel::setTransfers(std::map<std::string, double> transfers) {
    if (transfers == m_transfers) {
        return;
    }
    m_transfers = std::move(transfers);
    if (!m_projects.empty()) {
        emit dataChanged(index(0, name), index(rowCount() - 1, name), {progressRole});
    }
}

// A linear search, so the answer holds only until the next show() changes the rows.
int CloudProjectModel::row(const std::string& id) const {
    const auto found = std::ranges::find(m_projects, id, &TarvikIDClient::CloudProject::id);
    return found == m_projects.end() ? -1 : static_cast<int>(found - m_projects.begin());
}

int CloudProjectModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children; Qt asks this question of
    // tree and table models alike.
    return parent.isValid() ? 0 : static_cast<int>(m_projects.size());
}

int CloudProjectModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

// The project's own roles ignore the column, so a view may ask any cell of the row for the id,
// device, status or progress. Display text and tooltips do depend on it.
QVariant CloudProjectModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto& project = m_projects[static_cast<std::size_t>(index.row())];
    switch (role) {
    case idRole:
        return QString::fromStdString(project.id);
    case deviceRole:
        return project.device && !m_inTrash ? QString::fromStdString(*project.device) : QVariant();
    case statusRole: {
        // A project the state map does not know is passed on as nullopt, so CloudStatusLook
        // decides how an unknown state looks.
        const auto state = m_states.find(project.id);
        const CloudStatusLook look = CloudStatusLook::of(
            state == m_states.end() ? std::nullopt : std::optional(state->second));
        // Readers take the parts by position: symbol, then "warning" or an empty string, then the
        // tooltip. The list has three entries in either case.
        return QStringList{look.symbol, look.warning ? QStringLiteral("warning") : QString(),
                           look.tooltip};
    }
    case progressRole: {
        const auto transfer = m_transfers.find(project.id);
        // An invalid QVariant means no transfer, which keeps it apart from a transfer that stands
        // at 0.0.
        return transfer == m_transfers.end() ? QVariant() : QVariant(transfer->second);
    }
    case Qt::DisplayRole:
        switch (index.column()) {
        case name:
            return QString::fromStdString(project.name);
        case profile:
            return QString::fromStdString(project.profile);
        case date: {
            // In the trash the deletion date counts, with the last update in its place when the
            // service gave none.
            const ServiceDate when =
                m_inTrash ? project.deletedAt.value_or(project.updatedAt) : project.updatedAt;
            return relativeDateText(when, m_clock());
        }
        case size:
            return byteCountText(project.size);
        default:
            return {};
        }
    case Qt::ToolTipRole:
        // Only a sync problem gets a tooltip here, and only over the name; other states offer
        // their tooltip through statusRole.
        if (index.column() == name) {
            const auto state = m_states.find(project.id);
            if (state != m_states.end() &&
                state->second.kind == CloudLibrary::SyncState::Kind::problem) {
                return state->second.text;
            }
        }
        return {};
    default:
        return {};
    }
}

QVariant CloudProjectModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case name:
        return QStringLiteral("Název");
    case profile:
        return QStringLiteral("Deska");
    case date:
        return m_inTrash ? QStringLiteral("V koši od") : QStringLiteral("Změněno");
    case size:
        return QStringLiteral("Velikost");
    default:
        return {};
    }
}

// The base class makes valid cells selectable and enabled; dragging is added only outside the
// trash and the shared place.
Qt::ItemFlags CloudProjectModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_inTrash && !m_inShared) {
        flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

QStringList CloudProjectModel::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* CloudProjectModel::mimeData(const QModelIndexList& indexes) const {
    // A selected row arrives as one index per column, so two full rows of four cells give eight
    // indexes but only two ids. The set also sorts the rows, which puts the ids in display order
    // whatever order they were selected in.
    std::set<int> rows;
    for (const QModelIndex& index : indexes) {
        rows.insert(index.row());
    }
    QStringList ids;
    for (const int row : rows) {
        ids.append(QString::fromStdString(m_projects[static_cast<std::size_t>(row)].id));
    }
    // The caller takes ownership, as Qt expects of mimeData().
    auto* mime = new QMimeData;
    mime->setText(ids.join(u'\n'));
    return mime;
}

} // namespace tarvik
