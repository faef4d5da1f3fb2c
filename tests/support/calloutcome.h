#ifndef CALLOUTCOME_H
#define CALLOUTCOME_H

#include <Velmora/velapicall.h>

namespace VelmoraTest {

// What the callback of one call of a generated operation saw: how often it
// ran, the record of the call and the typed result.
template<typename Result = void>
struct CallOutcome
{
    int calls = 0;
    Velmora::VelApiCall call;
    Result result{};

    // A callback that records each call into this outcome, which must
    // outlive the call.
    auto record()
    {
        return [this](const Velmora::VelApiCall &seen, const Result &received) {
            ++calls;
            call = seen;
            result = received;
        };
    }
};

// The same for an operation without a result.
template<>
struct CallOutcome<void>
{
    int calls = 0;
    Velmora::VelApiCall call;

    auto record()
    {
        return [this](const Velmora::VelApiCall &seen) {
            ++calls;
            call = seen;
        };
    }
};

} // namespace VelmoraTest

#endif // CALLOUTCOME_H
