/*
 * Caches recorded sessions for the whole process, keyed by server, workload and take name. The
 * first request for any take of a server and workload records all of that server's standard takes
 * into one scratch folder, then reads each file back and parses its stream into a summary and a
 * replay. A recording failure is stored as the problem of every take it covered. All of this runs
 * under one mutex, so a caller waits for a recording already under way instead of starting a
 * second one.
 */
#include "RecordedSessions.h"

#include "RfbStreamParser.h"
#include "ScratchFolder.h"

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace teleskiff {

namespace {

using Key = std::tuple<SessionRecordingRun::Server, RecordingWorkload::Kind, std::string>;

// One instance serves every caller; lock guards both the folder and the takes.
struct Store {
    std::mutex lock;
    std::unique_ptr<platform::testpeers::ScratchFolder> folder;
    std::map<Key, RecordedSessions::Take> takes;
};

Store& store() {
    static Store instance;
    return instance;
}

// The replay's pixels and frames are the parser's totals, so they count complete messages only.
RecordedSessions::Take loadTake(const std::filesystem::path& file) {
    const RfbSessionRecording recording = RfbSessionRecording::load(file);
    RecordedSessions::Take take;
    take.summary = RfbStreamParser(recording.width, recording.height, recording.format).parse(recording.stream);
    take.replay.width = recording.width;
    take.replay.height = recording.height;
    take.replay.format = recording.format;
    take.replay.bytes = recording.stream;
    take.replay.pixels = take.summary.pixels;
    take.replay.frames = take.summary.updates;
    return take;
}

// Records every standard take of the server and workload at once, so each server starts once per
// take and never again.
void recordAll(Store& sessions, SessionRecordingRun::Server server, RecordingWorkload::Kind workload) {
    const auto takes = SessionRecordingRun::standardTakes(server, RfbSessionRecorder::thirtyTwoBitFormat());
    try {
        if (!sessions.folder) sessions.folder = std::make_unique<platform::testpeers::ScratchFolder>();
        const auto files = SessionRecordingRun::record(server, workload, takes,
                                                       RecordingWorkload::recordingLength(workload),
                                                       sessions.folder->path());
        for (std::size_t index = 0; index < takes.size(); ++index)
            sessions.takes[{server, workload, takes[index].name}] = loadTake(files[index]);
    } catch (const std::exception& failure) {
        // Every take of the batch gets an entry, so a later ask finds its key and reads the
        // problem instead of recording again.
        for (const auto& take : takes) sessions.takes[{server, workload, take.name}].problem = failure.what();
    }
}

}  // namespace

const RecordedSessions::Take& RecordedSessions::take(SessionRecordingRun::Server server,
                                                     RecordingWorkload::Kind workload, const std::string& takeName) {
    Store& sessions = store();
    const std::lock_guard guard(sessions.lock);
    const Key key{server, workload, takeName};
    // One missing key triggers recording of the server's whole set of standard takes for this
    // workload.
    if (!sessions.takes.contains(key)) recordAll(sessions, server, workload);
    auto found = sessions.takes.find(key);
    if (found == sessions.takes.end()) {
        // A name the recording did not produce still gets a map entry, so there is a Take to
        // return by reference, carrying the problem.
        found = sessions.takes.emplace(key, Take{}).first;
        found->second.problem = "no such take: " + takeName;
    }
    return found->second;
}

}  // namespace teleskiff
