// Searching and sorting a library of 100,000 items the way the main window does: each
// keystroke of a typed text is one search (ItemSearchQuery builds the predicate, the shared
// ArrayController filters with it and arranges the matches by title), for one, two and three
// words and each menu choice, on two cores and on eight (the process pins itself to the
// first cores it may use for each case); p50 and p95 of the keystrokes in ms. Each round of
// keystrokes starts right after a change to the library (a title edited, an item added, that
// item removed and the title restored), told to the controller as the event loop would, so
// the first keystroke after a change is among those measured; the change itself is printed
// apart (change_p95_ms), and so is the first search of each case (first_search_ms), which
// comes to a new controller that indexes the searched texts then. Beside it, the same
// keystrokes as a plain loop of QString::contains over the same strings with a std::sort of
// the matches. Then changing the sort key or direction alone over all 100,000 items, beside a
// plain std::stable_sort of the same columns. The table painting figures are in
// CinebrookTablePaintBenchmark.cpp.

#include "ArrayController.h"
#include "Cinebrook_AppDelegate.h"
#include "ItemSearchQuery.h"
#include "LibraryObjectModel.h"
#include "ObjectContext.h"
#include "SearchMenuEntry.h"

#include <QApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include <sched.h>

namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
using platform::objectstore::SortDescriptor;
using platform::objectstore::StoreCoordinator;

constexpr int libraryItems = 100000;

// Words people give their clips; titles, folders and file names are made of them.
const std::array<const char*, 48> titleWords{
    "Holiday", "Rome",     "2019",     "Summer",  "Beach",    "Party",   "Birthday", "Family",
    "Wedding", "Concert",  "Trip",     "Paris",   "Mountain", "Hiking",  "Snow",     "Christmas",
    "Dinner",  "Garden",   "Dog",      "Cat",     "Kids",     "School",  "Play",     "Football",
    "Match",   "Lecture",  "Interview", "Tokyo",  "Lisbon",   "Berlin",  "Sunset",   "Drone",
    "Flight",  "Harbour",  "Festival", "Parade",  "Rehearsal", "Recital", "Tutorial", "Review",
    "2015",    "2016",     "2017",     "2018",    "2020",     "2021",    "Part",     "Final"};
const std::array<const char*, 6> users{"anna", "bert", "chloe", "dmitri", "eva", "farid"};
const std::array<const char*, 5> topFolders{"Movies", "Videos", "Camera", "Archive", "Downloads"};

struct FileType {
    const char* extension;
    const char* name;
};
const std::array<FileType, 10> fileTypes{{{"mp4", "MPEG-4 movie"},
                                          {"mov", "QuickTime movie"},
                                          {"mkv", "Matroska video"},
                                          {"avi", "AVI video"},
                                          {"webm", "WebM video"},
                                          {"ts", "MPEG-2 transport stream"},
                                          {"wmv", "Windows Media video"},
                                          {"flv", "Flash video"},
                                          {"3gp", "3GPP multimedia file"},
                                          {"ogv", "Ogg video"}}};

struct LibraryColumns {
    std::vector<QString> titles;
    std::vector<QString> paths;
    std::vector<QString> typeNames;
    std::vector<qint64> sizes;
    std::vector<QDateTime> addDates;
};

// The library in memory (no store file), made once with a seeded generator.
class Library {
public:
    static Library& shared() {
        static Library library;
        return library;
    }
    ObjectContext& context() { return context_; }
    const LibraryColumns& columns() const { return columns_; }

    // One of three changes in turn, told to the context's observers at once: a title edited,
    // an item added, then that item removed and the title as it was.
    void changeSomething() {
        const std::size_t edited = (changes_ / 3 * 7919) % items_.size();
        switch (changes_++ % 3) {
        case 0:
            items_[edited]->setValue(u"title", columns_.titles[edited] + QStringLiteral(" Edited"));
            break;
        case 1:
            added_ = context_.insertObject(u"filelist");
            added_->setValue(u"title", QStringLiteral("Holiday Rome 2019 added"));
            added_->setValue(u"filePath", QStringLiteral("/home/anna/Movies/Holiday_Rome_2019_added.mp4"));
            added_->setValue(u"fileTypeName", QStringLiteral("MPEG-4 movie"));
            break;
        default:
            context_.deleteObject(added_);
            added_.reset();
            items_[edited]->setValue(u"title", columns_.titles[edited]);
            break;
        }
        context_.processPendingChanges();
    }

private:
    Library() : context_(std::make_shared<StoreCoordinator>(cinebrook::makeLibraryObjectModel())) {
        std::mt19937 random(20261215);
        auto pick = [&](auto& list) { return QString::fromLatin1(list[random() % list.size()]); };
        const QDateTime firstAdded = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
        for (int index = 0; index < libraryItems; ++index) {
            QStringList words;
            const int wordCount = 1 + static_cast<int>(random() % 7);
            for (int word = 0; word < wordCount; ++word) words.append(pick(titleWords));
            if (random() % 4 == 0) words.append(QString::number(random() % 40 + 1));
            const QString title = words.join(QLatin1Char(' '));
            const FileType& type = fileTypes[random() % fileTypes.size()];
            const QString path = QStringLiteral("/home/%1/%2/%3/%4/%5.%6")
                                     .arg(pick(users), pick(topFolders), pick(titleWords), pick(titleWords),
                                          words.join(QLatin1Char('_')), QString::fromLatin1(type.extension));
            const qint64 size = static_cast<qint64>(random() % 4000000000ULL);
            const QDateTime added = firstAdded.addSecs(static_cast<qint64>(random() % 200000000));
            ObjectRef item = context_.insertObject(u"filelist");
            items_.push_back(item);
            item->setValue(u"uniqueId", QStringLiteral("%1").arg(index + 1, 8, 10, QLatin1Char('0')));
            item->setValue(u"title", title);
            item->setValue(u"filePath", path);
            item->setValue(u"fileTypeName", QString::fromLatin1(type.name));
            item->setValue(u"fileSize", size);
            item->setValue(u"addDate", added);
            item->setValue(u"playTime", static_cast<int>(random() % 7200));
            columns_.titles.push_back(title);
            columns_.paths.push_back(path);
            columns_.typeNames.push_back(QString::fromLatin1(type.name));
            columns_.sizes.push_back(size);
            columns_.addDates.push_back(added);
        }
        context_.processPendingChanges();
    }

    ObjectContext context_;
    LibraryColumns columns_;
    std::vector<ObjectRef> items_;
    ObjectRef added_;
    std::size_t changes_ = 0;
};

// What the user types for each number of words; the Type menu gets words of type names.
QString typedText(int menuPosition, int wordCount) {
    static const std::array<const char*, 3> generalTexts{"holiday", "holiday rome", "holiday rome 2019"};
    static const std::array<const char*, 3> typeTexts{"video", "media video", "windows media video"};
    const auto& texts = menuPosition == cinebrook::searchMenuType ? typeTexts : generalTexts;
    return QString::fromLatin1(texts[static_cast<std::size_t>(wordCount - 1)]);
}

// The field's text after each keystroke: "h", "ho", ..., the whole text.
QStringList keystrokes(const QString& text) {
    QStringList prefixes;
    for (qsizetype length = 1; length <= text.size(); ++length) prefixes.append(text.left(length));
    return prefixes;
}

// Keeps this thread, and the threads it starts, to the first `cores` of the CPUs it may use
// until destroyed; fewer when there are not that many.
class CorePinning {
public:
    explicit CorePinning(int cores) {
        if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) throw std::runtime_error("cannot read the CPU affinity");
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cores; ++cpu)
            if (CPU_ISSET(cpu, &allowed_)) {
                CPU_SET(cpu, &pinned);
                ++kept;
            }
        if (sched_setaffinity(0, sizeof pinned, &pinned) != 0) throw std::runtime_error("cannot pin to cores");
        cores_ = CPU_COUNT(&pinned);
    }
    ~CorePinning() { sched_setaffinity(0, sizeof allowed_, &allowed_); }
    CorePinning(const CorePinning&) = delete;
    CorePinning& operator=(const CorePinning&) = delete;
    int cores() const { return cores_; }

private:
    cpu_set_t allowed_;
    int cores_ = 0;
};

double nearestRankPercentile(std::vector<double> samples, double percent) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::max(1.0, std::ceil(percent / 100.0 * static_cast<double>(samples.size()))));
    return samples[std::min(rank, samples.size()) - 1];
}

template <typename Work>
double millisecondsOf(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// Runs `search` once per keystroke of every iteration, each iteration after `reset`, and
// reports the keystrokes' percentiles and those of the resets; the iteration's time is the
// sum of its keystrokes.
template <typename Search, typename Reset>
void measureKeystrokes(benchmark::State& state, const QStringList& texts, Search search, Reset reset) {
    std::vector<double> samplesMs;
    std::vector<double> resetsMs;
    for (auto _ : state) {
        resetsMs.push_back(millisecondsOf(reset));
        double iterationMs = 0;
        for (const QString& text : texts) {
            samplesMs.push_back(millisecondsOf([&] { search(text); }));
            iterationMs += samplesMs.back();
        }
        state.SetIterationTime(iterationMs / 1000.0);
    }
    state.counters["p50_ms"] = nearestRankPercentile(samplesMs, 50);
    state.counters["p95_ms"] = nearestRankPercentile(samplesMs, 95);
    state.counters["max_ms"] = nearestRankPercentile(samplesMs, 100);
    state.counters["change_p95_ms"] = nearestRankPercentile(resetsMs, 95);
    state.counters["keystrokes"] = static_cast<double>(texts.size());
}

void labelCase(benchmark::State& state, const CorePinning& pinning) {
    const int position = static_cast<int>(state.range(0));
    const int words = static_cast<int>(state.range(1));
    const QString& entryTitle = cinebrook::searchMenuEntries()[static_cast<std::size_t>(position)].title;
    state.SetLabel((entryTitle + QStringLiteral(": ") + typedText(position, words) +
                    QStringLiteral(" (%1 cores)").arg(pinning.cores()))
                       .toStdString());
}

void BM_SearchAndSort(benchmark::State& state) {
    const CorePinning pinning(static_cast<int>(state.range(2)));
    const int position = static_cast<int>(state.range(0));
    const QStringList attributes = cinebrook::searchedAttributes(position);
    cinebrook::ArrayController controller(QStringLiteral("filelist"));
    controller.setContext(&Library::shared().context());
    controller.setSortDescriptors({{QStringLiteral("title"), true}});
    const QStringList texts = keystrokes(typedText(position, static_cast<int>(state.range(1))));
    std::size_t lastMatches = 0;
    auto search = [&](const QString& text) {
        controller.setFilterPredicate(cinebrook::ItemSearchQuery(text, attributes).predicate());
        lastMatches = controller.arrangedObjects().size();
    };
    state.counters["first_search_ms"] = millisecondsOf([&] { search(texts.front()); });
    measureKeystrokes(state, texts, search, [&] {
        controller.setFilterPredicate(std::nullopt);
        Library::shared().changeSomething();
    });
    state.counters["matches"] = static_cast<double>(lastMatches);
    labelCase(state, pinning);
}

// The same keystrokes as a plain loop over the columns: every word contained in one of the
// searched strings, the matches sorted by title.
void BM_BaselineContainsAndSort(benchmark::State& state) {
    const CorePinning pinning(static_cast<int>(state.range(2)));
    const int position = static_cast<int>(state.range(0));
    const LibraryColumns& columns = Library::shared().columns();
    std::vector<const std::vector<QString>*> searched;
    if (position == cinebrook::searchMenuAll || position == cinebrook::searchMenuTitle) searched.push_back(&columns.titles);
    if (position == cinebrook::searchMenuAll || position == cinebrook::searchMenuPath) searched.push_back(&columns.paths);
    if (position == cinebrook::searchMenuAll || position == cinebrook::searchMenuType) searched.push_back(&columns.typeNames);
    std::size_t lastMatches = 0;
    measureKeystrokes(
        state, keystrokes(typedText(position, static_cast<int>(state.range(1)))),
        [&](const QString& text) {
            const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            std::vector<int> matches;
            for (int row = 0; row < libraryItems; ++row) {
                const bool every = std::all_of(words.begin(), words.end(), [&](const QString& word) {
                    return std::any_of(searched.begin(), searched.end(), [&](const std::vector<QString>* column) {
                        return (*column)[static_cast<std::size_t>(row)].contains(word, Qt::CaseInsensitive);
                    });
                });
                if (every) matches.push_back(row);
            }
            std::sort(matches.begin(), matches.end(), [&](int left, int right) {
                return columns.titles[static_cast<std::size_t>(left)] < columns.titles[static_cast<std::size_t>(right)];
            });
            benchmark::DoNotOptimize(matches.data());
            lastMatches = matches.size();
        },
        [] {});
    state.counters["matches"] = static_cast<double>(lastMatches);
    labelCase(state, pinning);
}

// The orders the table's column headers give, one after another.
const std::vector<SortDescriptor>& sortChanges() {
    static const std::vector<SortDescriptor> changes{{QStringLiteral("title"), true},    {QStringLiteral("title"), false},
                                                     {QStringLiteral("filePath"), true}, {QStringLiteral("fileSize"), false},
                                                     {QStringLiteral("addDate"), true},  {QStringLiteral("fileTypeName"), true}};
    return changes;
}

void measureSortChanges(benchmark::State& state, const std::function<void(const SortDescriptor&)>& sortBy) {
    std::vector<double> samplesMs;
    for (auto _ : state) {
        double iterationSeconds = 0;
        for (const SortDescriptor& descriptor : sortChanges()) {
            const auto start = std::chrono::steady_clock::now();
            sortBy(descriptor);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            iterationSeconds += elapsed.count();
            samplesMs.push_back(elapsed.count() * 1000.0);
        }
        state.SetIterationTime(iterationSeconds);
    }
    state.counters["p50_ms"] = nearestRankPercentile(samplesMs, 50);
    state.counters["p95_ms"] = nearestRankPercentile(samplesMs, 95);
}

void BM_SortAlone(benchmark::State& state) {
    cinebrook::ArrayController controller(QStringLiteral("filelist"));
    controller.setContext(&Library::shared().context());
    measureSortChanges(state, [&](const SortDescriptor& descriptor) {
        controller.setSortDescriptors({descriptor});
        if (controller.arrangedObjects().size() != static_cast<std::size_t>(libraryItems)) throw std::runtime_error("items lost");
    });
    state.SetLabel("100,000 arranged items");
}

template <typename Value>
void stableSortRows(std::vector<int>& rows, const std::vector<Value>& column, bool ascending) {
    std::stable_sort(rows.begin(), rows.end(), [&](int left, int right) {
        const Value& a = column[static_cast<std::size_t>(left)];
        const Value& b = column[static_cast<std::size_t>(right)];
        return ascending ? a < b : b < a;
    });
}

void BM_BaselineStableSort(benchmark::State& state) {
    const LibraryColumns& columns = Library::shared().columns();
    std::vector<int> rows(libraryItems);
    measureSortChanges(state, [&](const SortDescriptor& descriptor) {
        std::iota(rows.begin(), rows.end(), 0);
        if (descriptor.key == u"title") stableSortRows(rows, columns.titles, descriptor.ascending);
        else if (descriptor.key == u"filePath") stableSortRows(rows, columns.paths, descriptor.ascending);
        else if (descriptor.key == u"fileSize") stableSortRows(rows, columns.sizes, descriptor.ascending);
        else if (descriptor.key == u"addDate") stableSortRows(rows, columns.addDates, descriptor.ascending);
        else stableSortRows(rows, columns.typeNames, descriptor.ascending);
        benchmark::DoNotOptimize(rows.data());
    });
    state.SetLabel("100,000 rows of plain columns");
}

void searchCases(benchmark::internal::Benchmark* benchmark, std::initializer_list<int> coreCounts) {
    for (int cores : coreCounts)
        for (int position : {cinebrook::searchMenuAll, cinebrook::searchMenuTitle, cinebrook::searchMenuPath, cinebrook::searchMenuType})
            for (int words = 1; words <= 3; ++words) benchmark->Args({position, words, cores});
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_SearchAndSort)->Apply([](benchmark::internal::Benchmark* benchmark) { searchCases(benchmark, {2, 8}); });
// One thread: the number of cores only changes what else runs beside it.
BENCHMARK(BM_BaselineContainsAndSort)->Apply([](benchmark::internal::Benchmark* benchmark) { searchCases(benchmark, {8}); });
BENCHMARK(BM_SortAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BaselineStableSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The store folder, thumbnails and preferences of the table painting live in a scratch
    // folder, not the user's.
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    ::setenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    cinebrook::Cinebrook_AppDelegate::setupDefaults();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
