#pragma once

#include "service/CloudRecords.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;

namespace tarvik {

/// The storage summary under the projects: two lines once a quota is known, an indeterminate
/// bar while the first listing runs, nothing otherwise.
class CloudFooter : public QWidget {
    Q_OBJECT

public:
    explicit CloudFooter(QWidget* parent = nullptr);

    /// The two lines for the quota; the second tells how long the trash keeps projects when
    /// in the trash.
    static QStringList lines(const TarvikIDClient::CloudQuota& quota, bool inTrash);

    void showQuota(const std::optional<TarvikIDClient::CloudQuota>& quota, bool loading,
                   bool inTrash);

private:
    QLabel* m_count;
    QLabel* m_keep;
    QProgressBar* m_progress;
};

} // namespace tarvik
