#include "cloud/CloudFooter.h"

#include "cloud/CloudTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tarvik {

CloudFooter::CloudFooter(QWidget* parent)
    : QWidget(parent), m_count(new QLabel), m_keep(new QLabel), m_progress(new QProgressBar) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_count->setObjectName(QStringLiteral("quotaCount"));
    m_keep->setObjectName(QStringLiteral("quotaKeep"));
    m_keep->setWordWrap(true);
    m_keep->setForegroundRole(QPalette::PlaceholderText);
    lines->addWidget(m_count);
    lines->addWidget(m_keep);
    row->addLayout(lines, 1);
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(120);
    m_progress->setMaximumHeight(8);
    m_progress->setTextVisible(false);
    row->insertWidget(0, m_progress);
    row->setAlignment(Qt::AlignTop);
    showQuota(std::nullopt, false, false);
}

QStringList CloudFooter::lines(const TarvikIDClient::CloudQuota& quota, bool inTrash) {
    return {quotaCountText(quota), inTrash ? trashKeepText(quota) : quotaKeepText(quota)};
}

void CloudFooter::showQuota(const std::optional<TarvikIDClient::CloudQuota>& quota, bool loading,
                            bool inTrash) {
    m_progress->setVisible(!quota && loading);
    m_count->setVisible(quota.has_value());
    m_keep->setVisible(quota.has_value());
    if (quota) {
        const QStringList texts = lines(*quota, inTrash);
        m_count->setText(texts[0]);
        m_keep->setText(texts[1]);
    }
}

} // namespace tarvik
