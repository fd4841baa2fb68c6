/*
 * Builds the two error texts; only the first names a file.
 */
#include "platform/platform.h"

namespace platform {

std::string cannotOpenMessage(const std::string& fileName) { return "ﾌｧｲﾙ " + fileName + " は開けません"; }

std::string invalidBitmapMessage() { return "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です"; }

}  // namespace platform
