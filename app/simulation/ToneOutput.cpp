/*
 * Plays a sample source on the computer's default audio output through a QAudioSink. The device is
 * looked up anew for the preferred rate and at every start, so a changed default takes effect with
 * the next start. The sink exists only between a successful start and the stop, and the source
 * must live that long because the sink pulls from it.
 */
#include "simulation/ToneOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

namespace tarvik {
namespace {

class SystemToneOutput final : public ToneOutput {
public:
    int preferredRate() override {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        return device.isNull() ? 0 : device.preferredFormat().sampleRate();
    }

    bool start(QIODevice& source, int sampleRate) override {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            return false;
        }
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        // No conversion is attempted: a device without mono float at this rate counts as a failed
        // start.
        if (!device.isFormatSupported(format)) {
            return false;
        }
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_sink->start(&source);
        // Starting reports no result itself, so the sink's error state is read, and a failed sink
        // is dropped at once.
        if (m_sink->error() != QAudio::NoError) {
            m_sink.reset();
            return false;
        }
        return true;
    }

    void stop() override {
        if (m_sink) {
            m_sink->stop();
            m_sink.reset();
        }
    }

private:
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace

std::unique_ptr<ToneOutput> ToneOutput::system() {
    return std::make_unique<SystemToneOutput>();
}

} // namespace tarvik
