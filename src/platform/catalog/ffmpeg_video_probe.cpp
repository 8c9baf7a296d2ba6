#include "platform/catalog/ffmpeg_video_probe.h"

#include "platform/catalog/catalog_rules.h"
#include "platform/services/logging.h"

#include <QDir>
#include <QFile>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

namespace {

struct FormatCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
    void operator()(SwsContext *scaler) const { sws_freeContext(scaler); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;

// When a probe must stop: FFmpeg asks through the format context's
// interrupt callback before each read, and the decoding loop asks too.
struct Limits {
    std::chrono::steady_clock::time_point deadline;
    const std::atomic_bool *cancelled = nullptr;

    bool isCancelled() const { return cancelled && cancelled->load(); }
    bool mustStop() const { return isCancelled() || std::chrono::steady_clock::now() >= deadline; }
};

int interrupted(void *limits)
{
    return static_cast<const Limits *>(limits)->mustStop() ? 1 : 0;
}

// FFmpeg's own messages go to the log, not to the standard error of the
// programs that read videos.
void logFromFfmpeg(void *object, int level, const char *format, va_list arguments)
{
    if (level > av_log_get_level() || !lcServices().isDebugEnabled())
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(object, level, format, arguments, line, sizeof line, &printPrefix);
    qCDebug(lcServices, "FFmpeg: %s", QByteArray(line).trimmed().constData());
}

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

QString notShown(const QString &file, const QString &reason)
{
    return QStringLiteral("%1 is not a video the player can show: %2").arg(QDir::toNativeSeparators(file), reason);
}

const AVStream *firstVideoTrack(const AVFormatContext &format)
{
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream *stream = format.streams[i];
        // A cover picture in a sound file is no video.
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return stream;
    }
    return nullptr;
}

bool hasSoundTrack(const AVFormatContext &format)
{
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        if (format.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return true;
    }
    return false;
}

qint64 durationMs(const AVFormatContext &format, const AVStream &video)
{
    if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        return av_rescale(format.duration, 1000, AV_TIME_BASE);
    if (video.duration != AV_NOPTS_VALUE && video.duration > 0)
        return av_rescale_q(video.duration, video.time_base, AVRational {1, 1000});
    return 0;
}

// Clockwise degrees, in quarter turns, that the picture is turned by to be
// shown upright (phones store portrait videos lying down with this mark).
int uprightTurn(const AVStream &video)
{
    const uint8_t *matrix = nullptr;
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
    if (const AVPacketSideData *data = av_packet_side_data_get(
                video.codecpar->coded_side_data, video.codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX))
        matrix = data->data;
#else
    matrix = av_stream_get_side_data(&video, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
#endif
    if (!matrix)
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    const int quarterTurns = int(std::lround(-counterClockwise / 90.0));
    return ((quarterTurns % 4) + 4) % 4 * 90;
}

// The picture's size as shown: square pixels, then turned upright.
QSize shownSize(int width, int height, AVRational pixelAspect, int turn)
{
    if (pixelAspect.num > 0 && pixelAspect.den > 0)
        width = int(std::max<qint64>(1, av_rescale(width, pixelAspect.num, pixelAspect.den)));
    return turn % 180 ? QSize(height, width) : QSize(width, height);
}

// The frame scaled to fit CatalogRules::thumbnailSide with square pixels,
// and turned upright.
QImage thumbnail(const AVFrame &frame, AVRational pixelAspect, int turn)
{
    const QSize square = shownSize(frame.width, frame.height, pixelAspect, 0);
    const QSize fitted = square.scaled(CatalogRules::thumbnailSide, CatalogRules::thumbnailSide, Qt::KeepAspectRatio);
    const QSize target = square.width() > fitted.width() ? fitted.expandedTo(QSize(1, 1)) : square;
    const ScalerPtr scaler(sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), target.width(),
                                          target.height(), AV_PIX_FMT_RGB32, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    QImage picture(target, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    uint8_t *planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0)
        return {};
    return turn ? picture.transformed(QTransform().rotate(turn)) : picture;
}

// Decodes from where the reader stands up to the first frame at or past
// target (in the track's time base), or the last frame there is.
FramePtr frameAt(AVFormatContext &format, AVCodecContext &decoder, const AVStream &video, qint64 target,
                 const Limits &limits)
{
    const PacketPtr packet(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    FramePtr kept(av_frame_alloc());
    if (!packet || !decoded || !kept)
        return {};
    bool haveFrame = false;
    // True once a frame at or past target came out.
    const auto receive = [&] {
        while (avcodec_receive_frame(&decoder, decoded.get()) >= 0) {
            av_frame_unref(kept.get());
            av_frame_move_ref(kept.get(), decoded.get());
            haveFrame = true;
            const qint64 at = kept->best_effort_timestamp;
            if (at != AV_NOPTS_VALUE && at >= target)
                return true;
        }
        return false;
    };
    while (!limits.mustStop() && av_read_frame(&format, packet.get()) >= 0) {
        const bool ours = packet->stream_index == video.index;
        // A damaged packet is skipped: the next key frame decodes again.
        const bool sent = ours && avcodec_send_packet(&decoder, packet.get()) >= 0;
        av_packet_unref(packet.get());
        if (sent && receive())
            return kept;
    }
    if (limits.mustStop())
        return {};
    // The end of the file: what the decoder still holds comes out.
    avcodec_send_packet(&decoder, nullptr);
    receive();
    return haveFrame ? std::move(kept) : FramePtr();
}

} // namespace

void FfmpegVideoProbe::setCancelFlag(std::shared_ptr<const std::atomic_bool> cancelled)
{
    m_cancelled = std::move(cancelled);
}

void FfmpegVideoProbe::setDeadline(std::chrono::milliseconds deadline)
{
    m_deadline = deadline;
}

bool FfmpegVideoProbe::probe(const QString &file, VideoFacts *facts, QString *problem)
{
    // A FIFO or device would block the open itself, where no deadline reaches.
    if (!CatalogRules::isReadableRegularFile(file, problem))
        return false;
    static std::once_flag logging;
    std::call_once(logging, [] { av_log_set_callback(logFromFfmpeg); });

    const Limits limits {std::chrono::steady_clock::now() + m_deadline, m_cancelled.get()};
    const QString seconds = QString::number(double(m_deadline.count()) / 1000.0);
    const auto refuse = [&](const QString &reason) {
        *problem = limits.isCancelled() ? QStringLiteral("Cancelled.") : notShown(file, reason);
        return false;
    };
    const auto failed = [&](int code, const QString &late) {
        if (limits.mustStop())
            return refuse(late);
        if (code == AVERROR_INVALIDDATA)
            return refuse(QStringLiteral("its format is not known."));
        return refuse(QStringLiteral("it cannot be read (%1).").arg(errorText(code)));
    };
    const QString lateOpening = QStringLiteral("it did not open within %1 seconds.").arg(seconds);
    const QString latePicture = QStringLiteral("it showed no picture within %1 seconds.").arg(seconds);

    AVFormatContext *opening = avformat_alloc_context();
    if (!opening)
        return refuse(errorText(AVERROR(ENOMEM)));
    opening->interrupt_callback = AVIOInterruptCB {interrupted, const_cast<Limits *>(&limits)};
    AVDictionary *options = nullptr;
    // A local file only: a playlist inside it may not send FFmpeg elsewhere.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // "file:" keeps a colon in the name from reading as a protocol.
    const QByteArray url = "file:" + QFile::encodeName(file);
    const int opened = avformat_open_input(&opening, url.constData(), nullptr, &options); // frees opening on failure
    av_dict_free(&options);
    if (opened < 0)
        return failed(opened, lateOpening);
    const FormatPtr format(opening);
    if (const int found = avformat_find_stream_info(format.get(), nullptr); found < 0)
        return failed(found, lateOpening);
    if (limits.mustStop())
        return refuse(lateOpening);

    const AVStream *video = firstVideoTrack(*format);
    if (!video)
        return refuse(QStringLiteral("it has no video track."));
    const qint64 length = durationMs(*format, *video);
    if (length <= 0)
        return refuse(QStringLiteral("it has no duration."));

    const AVCodec *codec = avcodec_find_decoder(video->codecpar->codec_id);
    const QString codecName = QString::fromUtf8(avcodec_get_name(video->codecpar->codec_id));
    if (!codec)
        return refuse(QStringLiteral("its video codec (%1) is not known.").arg(codecName));
    const CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return refuse(errorText(AVERROR(ENOMEM)));
    if (const int copied = avcodec_parameters_to_context(decoder.get(), video->codecpar); copied < 0)
        return failed(copied, latePicture);
    if (const int ready = avcodec_open2(decoder.get(), codec, nullptr); ready < 0)
        return failed(ready, latePicture);

    // A tenth in, from the key frame before it: seeking lands there, and the
    // frames between are decoded to reach the one asked for.
    qint64 target = av_rescale_q(length / 10, AVRational {1, 1000}, video->time_base);
    if (video->start_time != AV_NOPTS_VALUE)
        target += video->start_time;
    // A file that cannot seek is decoded from where the reader stands.
    if (av_seek_frame(format.get(), video->index, target, AVSEEK_FLAG_BACKWARD) >= 0)
        avcodec_flush_buffers(decoder.get());
    const FramePtr frame = frameAt(*format, *decoder, *video, target, limits);
    if (!frame)
        return refuse(limits.mustStop() ? latePicture : QStringLiteral("its video track holds no picture."));

    const AVRational pixelAspect =
            av_guess_sample_aspect_ratio(format.get(), const_cast<AVStream *>(video), frame.get());
    const int turn = uprightTurn(*video);
    QImage picture = thumbnail(*frame, pixelAspect, turn);
    if (picture.isNull())
        return refuse(QStringLiteral("its picture cannot be converted."));

    facts->durationMs = length;
    facts->container = QString::fromUtf8(format->iformat->name);
    facts->videoCodec = codecName;
    facts->videoSize = shownSize(video->codecpar->width, video->codecpar->height, pixelAspect, turn);
    facts->hasSound = hasSoundTrack(*format);
    facts->frame = std::move(picture);
    return true;
}
