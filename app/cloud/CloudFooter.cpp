/*
 * Shows a busy bar next to up to three text lines, each hidden while it has nothing to tell.
 * showQuota() and showListing() set their own labels but share the one bar, so the later call
 * decides whether it is visible.
 */
#include "cloud/CloudFooter.h"

#include "cloud/CloudTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tarvik {

CloudFooter::CloudFooter(QWidget* parent)
    : QWidget(parent), m_listing(new QLabel), m_count(new QLabel), m_keep(new QLabel), m_progress(new QProgressBar) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_count->setObjectName(QStringLiteral("quotaCount"));
    m_keep->setObjectName(QStringLiteral("quotaKeep"));
    m_keep->setWordWrap(true);
    m_keep->setForegroundRole(QPalette::PlaceholderText);
    m_listing->setObjectName(QStringLiteral("listing"));
    m_listing->setForegroundRole(QPalette::PlaceholderText);
    lines->addWidget(m_listing);
    lines->addWidget(m_count);
    lines->addWidget(m_keep);
    row->addLayout(lines, 1);
    // A range of 0 to 0 makes the bar run without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(120);
    m_progress->setMaximumHeight(8);
    m_progress->setTextVisible(false);
    row->insertWidget(0, m_progress);
    row->setAlignment(Qt::AlignTop);
    // Starts with the bar and the lines hidden, through the same paths that later calls take.
    showQuota(std::nullopt, false, false);
    showListing(false, std::nullopt);
}

QStringList CloudFooter::lines(const TarvikIDClient::CloudQuota& quota, bool inTrash) {
    return {quotaCountText(quota), inTrash ? trashKeepText(quota) : quotaKeepText(quota)};
}

void CloudFooter::showQuota(const std::optional<TarvikIDClient::CloudQuota>& quota, bool loading,
                            bool inTrash) {
    m_progress->setVisible(loading);
    // Without a quota the old texts stay in the hidden labels.
    m_count->setVisible(quota.has_value());
    m_keep->setVisible(quota.has_value());
    if (quota) {
        const QStringList texts = lines(*quota, inTrash);
        m_count->setText(texts[0]);
        m_keep->setText(texts[1]);
    }
}

void CloudFooter::showListing(bool loading, const std::optional<QDateTime>& listedAt) {
    m_progress->setVisible(loading);
    // A running listing outranks the time of the last one; with neither the line is hidden.
    m_listing->setVisible(loading || listedAt.has_value());
    if (loading) {
        m_listing->setText(QStringLiteral("Načítám seznam projektů…"));
    } else if (listedAt) {
        // Local time on the 24-hour clock, without a leading zero for the hour: 9:05.
        m_listing->setText(QStringLiteral("Seznam obnoven v ") +
                           listedAt->toLocalTime().toString(QStringLiteral("H:mm")));
    }
}

} // namespace tarvik
