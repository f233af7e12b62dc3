#pragma once

#include "checking/LiveSource.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class PinGrid;
class QvnDocument;

/// The sheet explaining one placed block in plain Czech: what it does, where its inputs come
/// from, where its outputs go, when it runs and, while something runs or is watched, what it
/// holds right now. Recomputed on every change of the document and on refresh(), in place.
class BlockExplanationSheet : public QDialog {
    Q_OBJECT

public:
    BlockExplanationSheet(QvnDocument& document, std::int64_t moduleID, LiveSource live,
                          QWidget* parent = nullptr);

    /// Explains the block again with the present live values: after every simulation frame
    /// and watch poll, and whenever the document changes.
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QLabel* notFoundLabel() const { return m_notFound; }
    QScrollArea* scrollArea() const { return m_scroll; }
    const std::vector<QLabel*>& summaryLabels() const { return m_summaryLabels; }
    QWidget* liveSection() const { return m_liveSection; }
    QLabel* liveLabel() const { return m_live; }
    PinGrid* inputsGrid() const { return m_inputs; }
    PinGrid* outputsGrid() const { return m_outputs; }
    QLabel* timingLabel() const { return m_timing; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The content as wide as the view and as high as its wrapped texts need.
    void fitContent();
    void setSummary(const std::vector<std::string>& lines);

    QvnDocument& m_document;
    std::int64_t m_moduleID;
    LiveSource m_liveSource;
    QLabel* m_title;
    QLabel* m_notFound;
    QScrollArea* m_scroll;
    QVBoxLayout* m_summary;
    std::vector<QLabel*> m_summaryLabels;
    QWidget* m_liveSection;
    QLabel* m_live;
    PinGrid* m_inputs;
    PinGrid* m_outputs;
    QLabel* m_timing;
};

} // namespace tarvik
