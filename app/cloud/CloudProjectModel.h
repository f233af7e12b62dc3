#pragma once

#include "cloud/CloudLibrary.h"

#include <QAbstractTableModel>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarvik {

/// The marks a project's name carries in the table after its name.
struct CloudNameMarks {
    bool star = false;
    /// "od " and the owner of a project shared with this account; empty otherwise.
    QString owner;
    bool readOnly = false;
    bool link = false;

    static CloudNameMarks of(const TarvikIDClient::CloudProject& project);
    bool operator==(const CloudNameMarks&) const = default;
};

/// The projects a place shows, one row each, identified by id: a new listing of the same
/// projects only updates the rows, so views keep their rows and selection.
class CloudProjectModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { name, profile, date, size, columnCount_ };
    /// `progressRole`: the fraction of the project's transfer while it shows, else nothing.
    enum Role { idRole = Qt::UserRole + 1, deviceRole, statusRole, progressRole };
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit CloudProjectModel(QObject* parent = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    /// The rows, the place (the trash shows deletion dates and allows no drags, nor does the
    /// shared place) and the library's sync states.
    void show(std::vector<TarvikIDClient::CloudProject> projects, bool inTrash, bool inShared,
              std::map<std::string, CloudLibrary::SyncState> states);

    /// The transfer fractions to show, by project id.
    void setTransfers(std::map<std::string, double> transfers);

    const std::vector<TarvikIDClient::CloudProject>& projects() const { return m_projects; }
    /// The row of the project; -1 when it is not shown.
    int row(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    /// The dragged projects' ids as plain text, one a line.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    std::vector<TarvikIDClient::CloudProject> m_projects;
    std::map<std::string, CloudLibrary::SyncState> m_states;
    std::map<std::string, double> m_transfers;
    bool m_inTrash = false;
    bool m_inShared = false;
    Clock m_clock;
};

} // namespace tarvik
