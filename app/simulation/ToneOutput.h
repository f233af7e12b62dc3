#pragma once

#include <QIODevice>

#include <memory>

namespace tarvik {

/// Where the tone generator's samples go: the computer's default audio output, or a fake in the
/// tests. The output pulls mono 32-bit float samples from the source it is started with.
class ToneOutput {
public:
    virtual ~ToneOutput() = default;

    /// The output's preferred sample rate; 0 or less when it has none.
    virtual int preferredRate() = 0;
    /// Starts pulling from the source at that rate; false when no device plays it.
    virtual bool start(QIODevice& source, int sampleRate) = 0;
    virtual void stop() = 0;

    /// The default audio output of the system, through QAudioSink.
    static std::unique_ptr<ToneOutput> system();
};

} // namespace tarvik
