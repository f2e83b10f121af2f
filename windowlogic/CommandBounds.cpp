/*
 * Builds the run-log line that counts the read-back chunks that failed or came back short.
 */
#include "CommandBounds.h"

std::string ReadBackIncompleteLine(int chunks, int incompleteChunks)
{
    return "回传数据不完整：" + std::to_string(chunks) + " 个数据块中有 " + std::to_string(incompleteChunks) +
           " 个读取失败或数据不足，这些位置保留了原有数据";
}
