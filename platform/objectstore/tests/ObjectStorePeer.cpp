// A second process for the store tests: it writes, reads back or fails to save a store the
// way another run of a program would, sharing nothing with the test but the file.
//   objectstore_test_peer write PATH              store the sample contents in a new store
//   objectstore_test_peer dump PATH               print the store's contents
//   objectstore_test_peer save-limited PATH BYTES add items, then save with files limited to
//                                                 BYTES; exit 3 when that save fails
#include "ObjectContext.h"
#include "TestModel.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>

using namespace platform::objectstore;

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

int writeSample(const std::shared_ptr<StoreCoordinator>& coordinator) {
    ObjectContext context(coordinator);
    testing::fillSampleContents(context);
    QString error;
    return context.save(&error) ? 0 : fail(error);
}

int dump(const std::shared_ptr<StoreCoordinator>& coordinator) {
    ObjectContext context(coordinator);
    std::fputs(testing::describeContents(context).toUtf8().constData(), stdout);
    return 0;
}

int saveLimited(const std::shared_ptr<StoreCoordinator>& coordinator, rlim_t limit) {
    ObjectContext context(coordinator);
    for (int i = 0; i < 2000; ++i) {
        ObjectRef item = context.insertObject(u"item");
        item->setValue(u"title", QStringLiteral("Filler item number %1 with a title long enough to fill blocks").arg(i));
    }
    // Past the limit write() fails with EFBIG instead of the process being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return fail(QStringLiteral("setrlimit: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    QString error;
    if (context.save(&error)) return 0;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail(QStringLiteral("usage: write|dump|save-limited PATH [BYTES]"));
    const QString mode = QString::fromLocal8Bit(argv[1]);
    auto coordinator = std::make_shared<StoreCoordinator>(testing::makeTestModel());
    QString error;
    if (!coordinator->addXmlStore(QString::fromLocal8Bit(argv[2]), &error)) return fail(error);
    if (mode == u"write") return writeSample(coordinator);
    if (mode == u"dump") return dump(coordinator);
    if (mode == u"save-limited" && argc == 4) return saveLimited(coordinator, std::strtoull(argv[3], nullptr, 10));
    return fail(QStringLiteral("unknown mode"));
}
