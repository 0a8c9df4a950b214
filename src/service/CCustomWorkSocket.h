#pragma once
// A socket driven by a processing thread in short non-blocking passes: it reads into two receive
// buffers that swap roles, hands the processing buffer to the protocol and sends its queued packets.

#include "service/support/CCSLock.h"
#include "service/support/CCustomSocket.h"
#include "service/support/CQueueList.h"
#include "service/support/CSendPacketPool.h"
#include "service/support/tagAppInternalMessage.h"
#include "service/tagRecvBuffer.h"

#include <cstdint>

class CCustomWorkSocket : public norlib::inet::socket::CCustomSocket, public norlib::CSendPacketPool {
public:
    CCustomWorkSocket();
    ~CCustomWorkSocket() override;

    void NotifyDisconnected() override;

    // Consumes what the protocol understands (moving the cursor) and calls MergeRecvBuffers.
    virtual void ProcessRecvBuffer(tagRecvBuffer& buffer);
    virtual void OnInternalMessage(uint32_t, const uint32_t (&)[8]) {}
    virtual void OnRun() {}
    // One processing pass: read, process, internal messages, OnRun, send.
    virtual void Run();

    // Reads until the socket has nothing more; returns the last Recv result (-2: nothing to read).
    int ReadAvailable();
    // From now on the processing thread's wait tells when input arrives (MarkInputReady), and a
    // pass reads only then; without it every pass reads until the socket has nothing more.
    void TakeInputFromWait() { inputFromWait_ = true; }
    // The wait saw the socket readable.
    void MarkInputReady() { inputReady_ = true; }
    void MergeRecvBuffers();
    void ProcessInternalMessages();
    void PostInternalMessage(norlib::tagAppInternalMessage* message);

    // True when the last pass read bytes that the next pass has yet to process.
    bool ReadInLastPass() const { return readInLastPass_; }

    uint64_t lastActivityMs = 0;
    uint64_t connectTimeMs = 0;
    bool autoSend = true;

protected:
    tagRecvBuffer* IncomingBuffer() { return incoming_; }
    tagRecvBuffer* ProcessingBuffer() { return processing_; }

private:
    tagRecvBuffer buffers_[2];
    tagRecvBuffer* incoming_ = &buffers_[0];
    tagRecvBuffer* processing_ = &buffers_[1];
    norlib::sync::lock::CCSLock messageLock_;
    norlib::container::CQueueList<norlib::tagAppInternalMessage*> messages_;
    bool readInLastPass_ = false;
    bool inputFromWait_ = false;
    bool inputReady_ = true;
};
