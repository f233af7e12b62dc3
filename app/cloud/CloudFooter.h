#pragma once

#include "service/CloudRecords.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;

namespace tarvik {

/// The storage summary under the projects: two lines once a quota is known, an indeterminate
/// bar and a line while a listing runs, and when the last one ran.
class CloudFooter : public QWidget {
    Q_OBJECT

public:
    explicit CloudFooter(QWidget* parent = nullptr);

    /// The two lines for the quota; the second tells how long the trash keeps projects when
    /// in the trash.
    static QStringList lines(const TarvikIDClient::CloudQuota& quota, bool inTrash);

    void showQuota(const std::optional<TarvikIDClient::CloudQuota>& quota, bool loading,
                   bool inTrash);
    /// "Načítám seznam projektů…" while a listing runs, else when the last one began.
    void showListing(bool loading, const std::optional<QDateTime>& listedAt);

private:
    QLabel* m_listing;
    QLabel* m_count;
    QLabel* m_keep;
    QProgressBar* m_progress;
};

} // namespace tarvik
