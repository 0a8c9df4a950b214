// The file-writer thread of CCurlHttpClient: it stores the bodies that dispatch queued for saving
// in the cache, so that no caller waits on the disk. Files that must be durable before they get
// their names are made so in groups: one flush of the disk for up to kDurableGroup files, however
// many are waiting.
#include "service/CCurlHttpClient.h"

#include "service/WriteCacheFile.h"

#include <memory>

using norlib::sync::lock::CLockGuard;

namespace {

// Files written before one flush; each holds a descriptor, and its body, until it is put in place.
constexpr size_t kDurableGroup = 64;
constexpr size_t kDurableGroupBytes = 16 << 20;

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
        std::vector<std::unique_ptr<CCurlHttpResponse>> written;
        size_t groupBytes = 0;
        while (!batch.empty() && stopFlag_.load() == 0 && group.size() < kDurableGroup &&
               groupBytes < kDurableGroupBytes) {
            std::unique_ptr<CCurlHttpResponse> response(batch.back());
            batch.pop_back();
            auto file = PrepareFetchedBody(*response->request, response->body);
            if (file == nullptr)
                continue;
            // Put in place at once when a torn file could never be served: its body is let go
            // without waiting for the flush.
            if (!NeedsDurableName(*response->request)) {
                if (file->Commit())
                    response->MarkStored();
                continue;
            }
            group.push_back(std::move(file));
            groupBytes += response->body.size();
            written.push_back(std::move(response));
        }
        CommitDurably(group);
        // A body in its file goes back to the pool at once; readers still sending it keep it.
        for (size_t i = 0; i < group.size(); ++i) {
            if (group[i]->IsInPlace())
                written[i]->MarkStored();
        }
    }
    for (CCurlHttpResponse* response : batch)
        delete response;
    writerWorker_.running.store(0);
    writerWorker_.event.Set();
}
