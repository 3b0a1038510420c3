/*
 * Records the address, then throws Failure with failureText when that is set, otherwise answers
 * with answer.
 */
#include "support/recording_url_opener.h"

#include "platform/failure.h"

namespace kelvra {

QCoro::Task<bool> RecordingUrlOpener::open(QUrl address)
{
    opened.append(address);
    if (!failureText.isEmpty())
        throw Failure(failureText);
    co_return answer;
}

} // namespace kelvra
