#include "loading/FailureCause.h"

#include "package/FileHelpers.h"
#include "platform/WriteFailure.h"

namespace loading {

FailureCause CauseOfTransfer(TransferFailure failure, int status) {
    switch (failure) {
    case TransferFailure::ServerStatus:
        return {FailureCause::ServerStatus, status, {}};
    case TransferFailure::NoConnection:
        return {FailureCause::NoConnection, 0, {}};
    case TransferFailure::CertificateNotTrusted:
        return {FailureCause::CertificateNotTrusted, 0, {}};
    case TransferFailure::TimedOut:
        return {FailureCause::TimedOut, 0, {}};
    case TransferFailure::None:
    case TransferFailure::Other:
        break;
    }
    return {};
}

FailureCause CauseOfWrite(const std::string& path, std::size_t bytes) {
    switch (platform::DiagnoseWriteFailure(path, bytes)) {
    case platform::WriteFailure::DiskFull:
        return {FailureCause::DiskFull, 0, package::FolderOf(path)};
    case platform::WriteFailure::NotWritable:
        return {FailureCause::FolderNotWritable, 0, package::FolderOf(path)};
    case platform::WriteFailure::Unknown:
        break;
    }
    return {};
}

std::string DescribeCause(const FailureCause& cause) {
    switch (cause.kind) {
    case FailureCause::ServerStatus:
        return "服务器返回错误 " + std::to_string(cause.status);
    case FailureCause::NoConnection:
        return "无法连接服务器";
    case FailureCause::CertificateNotTrusted:
        return "服务器证书不受信任";
    case FailureCause::TimedOut:
        return "连接超时";
    case FailureCause::DiskFull:
        return "磁盘空间不足：" + cause.folder;
    case FailureCause::FolderNotWritable:
        return "文件夹不可写入：" + cause.folder;
    case FailureCause::Unknown:
        break;
    }
    return {};
}

std::string LocalFailureAdvice(const FailureCause& cause) {
    const std::string what = cause.kind == FailureCause::DiskFull
                                 ? "请清理该文件夹所在的磁盘，留出空间后重试。"
                                 : "请确认该文件夹存在且当前用户可以写入，然后重试。";
    return "无法保存游戏文件。\n" + DescribeCause(cause) + "\n" + what;
}

} // namespace loading
