// The file-writer thread of CCurlHttpClient: it stores the bodies that dispatch queued for saving
// in the cache, so that no caller waits on the disk. Files are made durable in groups: one flush
// of the disk for up to kDurableGroup files, however many are waiting.
#include "service/CCurlHttpClient.h"

#include "service/WriteCacheFile.h"

using norlib::sync::lock::CLockGuard;

namespace {

// Files written before one flush; each holds a descriptor until it is put in place.
constexpr size_t kDurableGroup = 64;

} // namespace

void CCurlHttpClient::FileWriterThreadRoutine() {
    if (!EnterRunning(writerWorker_))
        return;
    writerWorker_.event.Set();
    std::vector<CCurlHttpResponse*> batch;
    while (stopFlag_.load() == 0) {
        if (batch.empty()) {
            // Reset before looking, so a dispatch that queues after the look still wakes the wait.
            writerWorker_.event.Reset();
            CLockGuard guard(&saveLock_);
            batch.swap(saveQueue_);
        }
        if (batch.empty()) {
            writerWorker_.event.Wait(5000);
            continue;
        }
        std::vector<std::unique_ptr<PendingFile>> group;
        while (!batch.empty() && stopFlag_.load() == 0 && group.size() < kDurableGroup) {
            CCurlHttpResponse* response = batch.back();
            batch.pop_back();
            if (auto file = PrepareFetchedBody(*response->request, response->body))
                group.push_back(std::move(file));
            delete response; // its memory is free once the bytes are in the file
        }
        CommitDurably(group);
    }
    for (CCurlHttpResponse* response : batch)
        delete response;
    writerWorker_.running.store(0);
    writerWorker_.event.Set();
}
