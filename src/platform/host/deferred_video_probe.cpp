/*
 * Forwards each probe to a reader made from a module on first use, and carries over a cancel flag
 * that was set before that reader existed.
 */
#include "platform/host/deferred_video_probe.h"

#include "platform/catalog/video_reader_module.h"
#include "platform/services/app_modules.h"

DeferredVideoProbe::DeferredVideoProbe(QStringList folders) : m_folders(std::move(folders)) { }

bool DeferredVideoProbe::probe(const QString &file, VideoFacts *facts, QString *problem)
{
    if (!m_reader) {
        const auto make = reinterpret_cast<MakeVideoProbe>(
                AppModules::resolve(QStringLiteral("quorvell-video-reader"), makeVideoProbeSymbol, m_folders, nullptr));
        // m_reader stays empty after a failed load, so the next probe tries to resolve the module
        // again.
        if (!make) {
            *problem = QStringLiteral("Videos cannot be read here: the video reader did not load.");
            return false;
        }
        m_reader.reset(make());
        m_reader->setCancelFlag(m_cancelled);
    }
    return m_reader->probe(file, facts, problem);
}

void DeferredVideoProbe::setCancelFlag(std::shared_ptr<const std::atomic_bool> cancelled)
{
    // Kept even without a reader, because probe() passes it to the one it makes later.
    m_cancelled = cancelled;
    if (m_reader)
        m_reader->setCancelFlag(std::move(cancelled));
}
