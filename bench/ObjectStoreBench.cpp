// The catalogue store's load and save with 10,000 and 100,000 library items, beside the time
// to merely read and to write (atomically, as the store does) the same bytes, and beside
// libxml2's reader walking every node of the same file: what is left between them is
// parsing, building objects and serialising.

#include "LibraryObjectModel.h"
#include "LibraryStoreFile.h"
#include "ObjectContext.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <chrono>
#include <map>
#include <memory>
#include <cstring>
#include <stdexcept>

namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
using platform::objectstore::StoreCoordinator;

// One store file per size, made once and shared by the benchmarks of that size.
class StoreFiles {
public:
    static const QString& pathFor(int items) {
        static StoreFiles files;
        auto found = files.paths_.find(items);
        if (found == files.paths_.end()) found = files.paths_.emplace(items, files.make(items)).first;
        return found->second;
    }

private:
    QString make(int items) {
        const QString path = folder_.filePath(QStringLiteral("Cinebrook-%1.xml").arg(items));
        LibraryStoreFile::write(path, items);
        return path;
    }

    QTemporaryDir folder_;
    std::map<int, QString> paths_;
};

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the store");
    return file.readAll();
}

void countBytes(benchmark::State& state, const QString& path) {
    const qint64 size = QFile(path).size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}

// Opening the store and having every record as an object, as the program's start does. Freeing
// them again is left out of the time: a program that quits need not do it.
void BM_StoreLoad(benchmark::State& state) {
    const QString& path = StoreFiles::pathFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto coordinator = std::make_shared<StoreCoordinator>(cinebrook::makeLibraryObjectModel());
        if (!coordinator->addXmlStore(path)) state.SkipWithError("the store did not load");
        auto context = std::make_unique<ObjectContext>(coordinator);
        benchmark::DoNotOptimize(context->fetch({QStringLiteral("filelist")}).size());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        context.reset();
    }
    countBytes(state, path);
}

// A plain pull parse of the same file: every node read, every text's value taken (a table is
// one text node, beyond libxml2's default limit for one).
void BM_LibxmlReaderParse(benchmark::State& state) {
    const QString& path = StoreFiles::pathFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QByteArray bytes = bytesOf(path);
        xmlTextReaderPtr reader = xmlReaderForMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, "UTF-8", XML_PARSE_HUGE);
        std::size_t textBytes = 0;
        int status = 0;
        while ((status = xmlTextReaderRead(reader)) == 1)
            if (const xmlChar* value = xmlTextReaderConstValue(reader)) textBytes += std::strlen(reinterpret_cast<const char*>(value));
        xmlFreeTextReader(reader);
        if (status != 0) state.SkipWithError("libxml2 could not read the store");
        benchmark::DoNotOptimize(textBytes);
    }
    countBytes(state, path);
}

// One changed title, then the whole store written again: the save command's cost.
void BM_StoreSave(benchmark::State& state) {
    const QString& source = StoreFiles::pathFor(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Cinebrook.xml"));
    QFile::copy(source, path);
    auto coordinator = std::make_shared<StoreCoordinator>(cinebrook::makeLibraryObjectModel());
    coordinator->addXmlStore(path);
    ObjectContext context(coordinator);
    ObjectRef first = context.fetch({QStringLiteral("filelist")}).front();
    int round = 0;
    for (auto _ : state) {
        first->setValue(u"title", QStringLiteral("Renamed %1").arg(++round));
        if (!context.save()) state.SkipWithError("the store did not save");
    }
    countBytes(state, path);
}

void BM_ReadSameBytes(benchmark::State& state) {
    const QString& path = StoreFiles::pathFor(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(bytesOf(path).size());
    countBytes(state, path);
}

// Written the way the store writes: temporary file, flushed to disk, renamed over the old one.
void BM_WriteSameBytes(benchmark::State& state) {
    const QString& source = StoreFiles::pathFor(static_cast<int>(state.range(0)));
    const QByteArray bytes = bytesOf(source);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Cinebrook.xml"));
    for (auto _ : state) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            state.SkipWithError("the bytes were not written");
    }
    countBytes(state, source);
}

void sizes(benchmark::internal::Benchmark* benchmark) { benchmark->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }

void sizesInRealTime(benchmark::internal::Benchmark* benchmark) { sizes(benchmark->UseRealTime()); }

BENCHMARK(BM_StoreLoad)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_LibxmlReaderParse)->Apply(sizesInRealTime);
BENCHMARK(BM_ReadSameBytes)->Apply(sizesInRealTime);
BENCHMARK(BM_StoreSave)->Apply(sizesInRealTime);
BENCHMARK(BM_WriteSameBytes)->Apply(sizesInRealTime);

}  // namespace

BENCHMARK_MAIN();
