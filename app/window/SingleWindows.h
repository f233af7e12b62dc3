#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tarvik {

/// The windows that exist at most once: made on first use, raised afterwards; closing one
/// only hides it.
class SingleWindows : public QObject {
    Q_OBJECT

public:
    static constexpr const char* fakeBraxo = "fake-braxo";
    static constexpr const char* logo8 = "logo8";
    static constexpr const char* tarvikCloud = "tarvik-cloud";
    static constexpr const char* tarvikID = "tarvik-id";

    explicit SingleWindows(QObject* parent = nullptr);
    ~SingleWindows() override;

    /// Shows and raises the window with that identifier; nullptr for an unknown one.
    QWidget* show(const QString& id);
    /// The window when it was made already.
    QWidget* existing(const QString& id) const;

private:
    QWidget* make(const QString& id) const;

    QMap<QString, QPointer<QWidget>> m_windows;
};

} // namespace tarvik
