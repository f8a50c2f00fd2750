#include "MovieFile.h"

#include "RegularFileCheck.h"
#include "RgbRotation.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string_view>

namespace platform::movie {

namespace {

using Clock = std::chrono::steady_clock;

// Bounds on what one open or one frame may cost, whatever the file holds.
constexpr auto kOperationTimeLimit = std::chrono::seconds(10);
constexpr const char* kProbeBytes = "2000000";
constexpr const char* kAnalyzeMicroseconds = "5000000";
constexpr std::size_t kRgbBytesPerPixel = 3;
// Later times ask for the last frame all the same; the bound keeps the microsecond count in range.
constexpr double kLatestSeconds = 1e9;

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int clockwiseRotation(const AVStream* stream)
{
    std::size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (data == nullptr || size < 9 * sizeof(int32_t))
        return 0;
    int32_t matrix[9];
    std::memcpy(matrix, data, sizeof matrix);
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise))
        return 0;
    const long quarterTurns = std::lround(-counterClockwise / 90.0);
    return static_cast<int>(((quarterTurns % 4) + 4) % 4) * 90;
}

double durationOf(const AVFormatContext* format)
{
    if (format->duration == AV_NOPTS_VALUE || format->duration <= 0)
        return 0.0;
    return static_cast<double>(format->duration) / AV_TIME_BASE;
}

std::optional<std::string> titleOf(const AVFormatContext* format)
{
    const AVDictionaryEntry* entry = av_dict_get(format->metadata, "title", nullptr, 0);
    if (entry == nullptr || entry->value[0] == '\0')
        return std::nullopt;
    return std::string(entry->value);
}

// The full-range (JPEG) pixel formats are deprecated in swscale: name the plain format and
// say the range instead.
AVPixelFormat withoutFullRangeAlias(AVPixelFormat format, bool& fullRange)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: fullRange = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: fullRange = true; return AV_PIX_FMT_YUV411P;
    default: return format;
    }
}

// A scaler kept from frame to frame is told each frame's range.
void setSourceRange(SwsContext* scaler, bool fullRange)
{
    int* inverseTable = nullptr;
    int* table = nullptr;
    int sourceRange = 0;
    int destinationRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(scaler, &inverseTable, &sourceRange, &table, &destinationRange, &brightness,
                                 &contrast, &saturation) >= 0 &&
        sourceRange != (fullRange ? 1 : 0))
        sws_setColorspaceDetails(scaler, inverseTable, fullRange ? 1 : 0, table, destinationRange, brightness, contrast,
                                 saturation);
}

int64_t frameTimestamp(const AVFrame* frame)
{
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

bool isAttachedPicture(const AVStream* stream)
{
    return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

// Demuxers that turn text into pictures (ANSI art, release notes): FFmpeg draws them as
// video, but they are no movie.
bool isTextArtFormat(const char* name)
{
    static constexpr std::array<std::string_view, 5> textArt{"tty", "bin", "adf", "idf", "xbin"};
    return name != nullptr && std::find(textArt.begin(), textArt.end(), std::string_view(name)) != textArt.end();
}

// Subtitle files and other text open with neither; a movie has sound or pictures.
bool holdsAudioOrVideo(const AVFormatContext* format)
{
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const AVMediaType type = format->streams[index]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO)
            return true;
    }
    return false;
}

int firstMovingVideoStream(const AVFormatContext* format)
{
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const AVStream* stream = format->streams[index];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !isAttachedPicture(stream))
            return static_cast<int>(index);
    }
    return -1;
}

}  // namespace

struct MovieFile::Decoding {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    int videoStream = -1;
    int rotation = 0;
    int scaledWidth = 0;
    int scaledHeight = 0;
    Clock::time_point deadline;
    // The timestamp of the frame delivered last while the decoder holds its place just behind
    // it; none after a seek elsewhere, a drained decoder or a failure.
    std::optional<int64_t> deliveredTimestamp;
    // Made for the first frame and kept while the frames keep their size and format.
    mutable SwsContext* scaler = nullptr;

    ~Decoding() { sws_freeContext(scaler); }

    static int interrupted(void* opaque)
    {
        return Clock::now() > static_cast<const Decoding*>(opaque)->deadline ? 1 : 0;
    }

    void startOperation() { deadline = Clock::now() + kOperationTimeLimit; }

    std::string failure(const std::string& what, int code) const
    {
        if (Clock::now() > deadline)
            return what + ": took too long";
        return what + ": " + errorText(code);
    }

    std::optional<std::string> openInput(const std::filesystem::path& path);
    std::optional<std::string> openVideoDecoder();
    bool canDecodeOnTo(int64_t target) const;
    std::optional<MovieFrame> decodeFrom(int64_t target, std::string& failureReason);
    std::optional<MovieFrame> convert(const AVFrame* frame, std::string& failureReason) const;
};

std::optional<std::string> MovieFile::Decoding::openInput(const std::filesystem::path& path)
{
    const std::string what = "cannot open " + path.string();
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr)
        return what + ": out of memory";
    context->interrupt_callback = AVIOInterruptCB{&Decoding::interrupted, this};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "probesize", kProbeBytes, 0);
    av_dict_set(&options, "analyzeduration", kAnalyzeMicroseconds, 0);
    // The explicit protocol keeps a colon in the file name from choosing another one.
    const int opened = avformat_open_input(&context, ("file:" + path.string()).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return failure(what, opened);
    format.reset(context);
    const int found = avformat_find_stream_info(context, nullptr);
    if (found < 0)
        return failure(what, found);
    if (isTextArtFormat(context->iformat->name))
        return what + ": it is text, not a movie";
    if (!holdsAudioOrVideo(context))
        return what + ": it holds no audio or video";
    return std::nullopt;
}

std::optional<std::string> MovieFile::Decoding::openVideoDecoder()
{
    const AVCodec* decoder = nullptr;
    int found = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (found >= 0 && isAttachedPicture(format->streams[found])) {
        // A song's cover art is a one-picture "video" stream; the movie is the real one, if any.
        const int moving = firstMovingVideoStream(format.get());
        found = moving < 0 ? AVERROR_STREAM_NOT_FOUND
                           : av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, moving, -1, &decoder, 0);
    }
    if (found == AVERROR_STREAM_NOT_FOUND)
        return std::nullopt;
    if (found < 0)
        return failure("cannot decode its video", found);
    codec.reset(avcodec_alloc_context3(decoder));
    if (!codec)
        return std::string("cannot decode its video: out of memory");
    AVStream* stream = format->streams[found];
    int status = avcodec_parameters_to_context(codec.get(), stream->codecpar);
    if (status >= 0)
        status = avcodec_open2(codec.get(), decoder, nullptr);
    if (status < 0)
        return failure("cannot decode its video", status);
    videoStream = found;
    rotation = clockwiseRotation(stream);
    scaledWidth = stream->codecpar->width;
    scaledHeight = stream->codecpar->height;
    const AVRational pixelAspect = av_guess_sample_aspect_ratio(format.get(), stream, nullptr);
    if (pixelAspect.num > 0 && pixelAspect.den > 0 && pixelAspect.num != pixelAspect.den)
        scaledWidth = std::max(1, static_cast<int>(std::lround(static_cast<double>(scaledWidth) * pixelAspect.num /
                                                               pixelAspect.den)));
    if (scaledWidth <= 0 || scaledHeight <= 0)
        return std::string("cannot decode its video: it has no picture size");
    return std::nullopt;
}

std::optional<MovieFrame> MovieFile::Decoding::convert(const AVFrame* frame, std::string& failureReason) const
{
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source = withoutFullRangeAlias(static_cast<AVPixelFormat>(frame->format), fullRange);
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, source, scaledWidth, scaledHeight,
                                  AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    FramePtr rgb(av_frame_alloc());
    if (!scaler || !rgb) {
        failureReason = "cannot convert the frame to RGB";
        return std::nullopt;
    }
    setSourceRange(scaler, fullRange);
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = scaledWidth;
    rgb->height = scaledHeight;
    if (av_frame_get_buffer(rgb.get(), 0) < 0 ||
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rgb->data, rgb->linesize) < 0) {
        failureReason = "cannot convert the frame to RGB";
        return std::nullopt;
    }
    MovieFrame converted;
    converted.width = scaledWidth;
    converted.height = scaledHeight;
    converted.stride = static_cast<std::size_t>(scaledWidth) * kRgbBytesPerPixel;
    converted.pixels.resize(converted.stride * static_cast<std::size_t>(scaledHeight));
    for (int row = 0; row < scaledHeight; ++row)
        std::memcpy(converted.pixels.data() + static_cast<std::size_t>(row) * converted.stride,
                    rgb->data[0] + static_cast<std::ptrdiff_t>(row) * rgb->linesize[0], converted.stride);
    if (rotation == 0)
        return converted;
    return RgbRotation::rotatedClockwise(converted, rotation);
}

// Decoding on from the frame delivered last pays when the target lies ahead of it with no key
// frame in between: a seek would land on the same key frame or further back. Without an index
// of key frames nothing is known of the way ahead, and the seek is taken.
bool MovieFile::Decoding::canDecodeOnTo(int64_t target) const
{
    if (!deliveredTimestamp || target <= *deliveredTimestamp)
        return false;
    AVStream* stream = format->streams[videoStream];
    const int keyFrame = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
    if (keyFrame < 0)
        return false;
    const AVIndexEntry* entry = avformat_index_get_entry(stream, keyFrame);
    return entry != nullptr && entry->timestamp <= *deliveredTimestamp;
}

// Decodes from the current position to the first frame at or after target (in stream time
// units); past the end, the last frame decoded stands in. Frames the decoder holds already
// (it may give several for one packet) come before the next packet, so none is passed over.
std::optional<MovieFrame> MovieFile::Decoding::decodeFrom(int64_t target, std::string& failureReason)
{
    deliveredTimestamp.reset();
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    FramePtr latest(av_frame_alloc());
    if (!packet || !frame || !latest) {
        failureReason = "cannot decode a frame: out of memory";
        return std::nullopt;
    }
    bool draining = false;
    while (true) {
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            const int64_t timestamp = frameTimestamp(frame.get());
            if (timestamp == AV_NOPTS_VALUE || timestamp >= target) {
                std::optional<MovieFrame> converted = convert(frame.get(), failureReason);
                if (converted && timestamp != AV_NOPTS_VALUE)
                    deliveredTimestamp = timestamp;
                return converted;
            }
            av_frame_unref(latest.get());
            av_frame_move_ref(latest.get(), frame.get());
        }
        if (draining)
            break;
        if (Clock::now() > deadline) {
            failureReason = "cannot decode a frame: took too long";
            return std::nullopt;
        }
        int status = av_read_frame(format.get(), packet.get());
        if (status == AVERROR_EOF) {
            draining = true;
            avcodec_send_packet(codec.get(), nullptr);
        } else if (status < 0) {
            failureReason = failure("cannot read a frame", status);
            return std::nullopt;
        } else {
            // A damaged packet is passed over as a player would; the file's end or the
            // deadline still ends the search.
            if (packet->stream_index == videoStream)
                avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
        }
    }
    if (latest->data[0] != nullptr)
        return convert(latest.get(), failureReason);
    failureReason = "cannot decode a frame: none decoded";
    return std::nullopt;
}

MovieFile::MovieFile(std::unique_ptr<Decoding> decoding) : decoding_(std::move(decoding)) {}

MovieFile::~MovieFile() = default;

std::unique_ptr<MovieFile> MovieFile::open(const std::filesystem::path& path, std::string& failureReason)
{
    if (auto refusal = RegularFileCheck::refusal(path)) {
        failureReason = *refusal;
        return nullptr;
    }
    auto decoding = std::make_unique<Decoding>();
    decoding->startOperation();
    if (auto refusal = decoding->openInput(path)) {
        failureReason = *refusal;
        return nullptr;
    }
    if (auto refusal = decoding->openVideoDecoder()) {
        failureReason = "cannot open " + path.string() + ": " + *refusal;
        return nullptr;
    }
    const bool hasVideo = decoding->videoStream >= 0;
    const bool quarterTurn = decoding->rotation == 90 || decoding->rotation == 270;
    std::unique_ptr<MovieFile> movie(new MovieFile(std::move(decoding)));
    const Decoding& opened = *movie->decoding_;
    movie->facts_.durationSeconds = durationOf(opened.format.get());
    movie->facts_.title = titleOf(opened.format.get());
    movie->facts_.hasVideo = hasVideo;
    if (hasVideo) {
        movie->facts_.displayWidth = quarterTurn ? opened.scaledHeight : opened.scaledWidth;
        movie->facts_.displayHeight = quarterTurn ? opened.scaledWidth : opened.scaledHeight;
    }
    return movie;
}

std::optional<MovieFrame> MovieFile::frameAt(double seconds, std::string& failureReason)
{
    if (!facts_.hasVideo) {
        failureReason = "cannot decode a frame: the movie has no video";
        return std::nullopt;
    }
    if (std::isnan(seconds)) {
        failureReason = "cannot decode a frame: no time given";
        return std::nullopt;
    }
    Decoding& decoding = *decoding_;
    decoding.startOperation();
    AVFormatContext* format = decoding.format.get();
    const int64_t start = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    const double clampedSeconds = std::clamp(seconds, 0.0, kLatestSeconds);
    const int64_t targetMicroseconds = start + std::llround(clampedSeconds * AV_TIME_BASE);
    const AVStream* stream = format->streams[decoding.videoStream];
    const int64_t target = av_rescale_q(targetMicroseconds, AV_TIME_BASE_Q, stream->time_base);
    // Successive later times (chapters at an interval, thumbnails along a movie) go on from the
    // frame given last; past the last frame the decoder gives nothing more, and the seek below
    // finds it again.
    if (decoding.canDecodeOnTo(target)) {
        if (std::optional<MovieFrame> frame = decoding.decodeFrom(target, failureReason))
            return frame;
        decoding.startOperation();
    }
    int seeked = avformat_seek_file(format, -1, INT64_MIN, targetMicroseconds, targetMicroseconds, 0);
    // A file without an index of its key frames (a Matroska file cut short loses its cues, which
    // come last) may refuse seeking by time: its frames are then read from its first byte on,
    // and the first frame decoded is the poster.
    if (seeked < 0)
        seeked = avformat_seek_file(format, -1, 0, 0, 0, AVSEEK_FLAG_BYTE);
    if (seeked < 0) {
        failureReason = decoding.failure("cannot seek", seeked);
        return std::nullopt;
    }
    avcodec_flush_buffers(decoding.codec.get());
    return decoding.decodeFrom(target, failureReason);
}

std::optional<MovieFrame> MovieFile::posterFrame(std::string& failureReason)
{
    return frameAt(0.0, failureReason);
}

bool MovieFile::carriesEncryptedSamples()
{
    Decoding& decoding = *decoding_;
    decoding.startOperation();
    decoding.deliveredTimestamp.reset();
    AVFormatContext* format = decoding.format.get();
    if (avformat_seek_file(format, -1, INT64_MIN, 0, 0, 0) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return false;
    // Every encrypted sample carries its encryption info; the first few show whether any do.
    constexpr int kSamplesLooked = 8;
    for (int read = 0; read < kSamplesLooked && av_read_frame(format, packet.get()) >= 0; ++read) {
        const bool encrypted = av_packet_get_side_data(packet.get(), AV_PKT_DATA_ENCRYPTION_INFO, nullptr) != nullptr;
        av_packet_unref(packet.get());
        if (encrypted)
            return true;
    }
    return false;
}

}  // namespace platform::movie
