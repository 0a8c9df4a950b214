// The file-writer thread of CCurlHttpClient: it stores the bodies that dispatch queued for saving
// in the cache, so that no caller waits on the disk.
#include "service/CCurlHttpClient.h"

#include "service/WriteCacheFile.h"

using norlib::sync::lock::CLockGuard;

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
        while (!batch.empty() && stopFlag_.load() == 0) {
            CCurlHttpResponse* response = batch.back();
            batch.pop_back();
            StoreFetchedBody(*response->request, response->body);
            delete response;
        }
    }
    for (CCurlHttpResponse* response : batch)
        delete response;
    writerWorker_.running.store(0);
    writerWorker_.event.Set();
}
