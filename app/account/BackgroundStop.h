#pragma once

#include <QObject>

#include <stop_token>

namespace tarvik {

/// The stop of the background calls made for one owner, requested when the owner goes or when
/// the application is about to quit. The application waits for the thread pool at its end, so a
/// transfer to a service that never answers would otherwise hold the program for its whole
/// timeout.
class BackgroundStop : public QObject {
    Q_OBJECT

public:
    /// The token of the owner's calls; the first use, on the owner's thread, attaches the stop
    /// to it.
    static std::stop_token of(QObject* owner);

    ~BackgroundStop() override;

private:
    explicit BackgroundStop(QObject* owner);

    std::stop_source m_stop;
};

} // namespace tarvik
