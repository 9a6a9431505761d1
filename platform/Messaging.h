#pragma once

// Private window messages between the window thread and job threads.
//
// A send runs the receiver's handler on the window thread and returns after it, like a
// synchronous window message; a post queues it and returns at once. Jobs keep a
// WindowHandle, never a pointer to the window: once the window is gone (or the program is
// shutting down) every send to the handle returns 0 at once.
//
// Each message is a tag (platform/Messages.h) that names its number and the types of the
// parameters it carries, once. SendMsg and PostMsg take exactly those types, and a handler
// reads a message only through OnMessage rows whose functions take exactly those types, so
// a window cannot read a parameter as anything but what its sender packed. How a parameter
// travels inside the message is this header's business alone (namespace detail).

#include <concepts>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

using MsgParam = std::intptr_t;
using MsgResult = std::intptr_t;

// Two 16-bit values in one parameter, low first; each is kept as an unsigned 16-bit number.
struct ParamPair {
    int low = 0;
    int high = 0;
    friend bool operator==(const ParamPair &, const ParamPair &) = default;
};

// A message: its number and the types of the parameters it carries, none, one or two, in
// order. A parameter is a pointer (a text is a `const char *`), an integer or a ParamPair.
// What a send returns is a MsgResult unless the message says otherwise (MessageReturning).
// `coalesced` marks the status text, whose sends from other threads are folded together.
template <int Number, class... Params>
struct MessageType {
    static_assert(sizeof...(Params) <= 2, "a message carries two parameters at most");
    static constexpr int number = Number;
    using ParamTypes = std::tuple<Params...>;
    using Result = MsgResult;
    static constexpr bool coalesced = false;
};

template <class R, int Number, class... Params>
struct MessageReturning : MessageType<Number, Params...> {
    using Result = R;
};

namespace detail {
struct Endpoint;
struct MessageAccess;
} // namespace detail

class WindowHandle {
public:
    WindowHandle() = default;

    // False for a default handle and once the window has been destroyed.
    bool isAlive() const;
    explicit operator bool() const { return endpoint_ != nullptr; }
    friend bool operator==(const WindowHandle &, const WindowHandle &) = default;

private:
    friend class MessageTarget;
    friend struct detail::MessageAccess;
    explicit WindowHandle(std::shared_ptr<detail::Endpoint> endpoint)
        : endpoint_(std::move(endpoint)) {}
    std::shared_ptr<detail::Endpoint> endpoint_;
};

// A message as its receiver gets it. Its parameters can be read only through OnMessage rows.
class ReceivedMessage {
public:
    int number() const { return number_; }
    template <class M>
    bool is(M) const {
        return number_ == M::number;
    }

private:
    friend struct detail::MessageAccess;
    ReceivedMessage(int number, MsgParam p1, MsgParam p2)
        : number_(number)
        , p1_(p1)
        , p2_(p2) {}
    int number_;
    MsgParam p1_;
    MsgParam p2_;
};

// Base of every window that receives private messages. Construct and destroy it on the
// window thread only.
class MessageTarget {
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget &) = delete;
    MessageTarget &operator=(const MessageTarget &) = delete;

    WindowHandle handle() const { return WindowHandle(endpoint_); }
    // Usually one DispatchMessage over the window's table of OnMessage rows.
    virtual MsgResult handleMessage(const ReceivedMessage &message) = 0;

protected:
    // A derived destructor may detach first so that nothing reaches a half-destroyed window.
    void detachHandle();

private:
    std::shared_ptr<detail::Endpoint> endpoint_;
};

// True on the thread that runs the window system's message loop.
bool IsWindowThread();

// From here on every send and post returns at once and waiting senders are released. Runs
// by itself when the application object is destroyed; start-up calls it when the message
// loop ends so that jobs still running never wait on a loop that is gone.
void ShutdownMessaging();

namespace detail {

// The untyped form of a message, for this header's templates and platform/ only.
MsgResult SendRaw(const WindowHandle &window, int msg, MsgParam p1, MsgParam p2, bool coalesced);
bool PostRaw(const WindowHandle &window, int msg, MsgParam p1, MsgParam p2);

constexpr MsgParam MakeParam(int low, int high) {
    return static_cast<MsgParam>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
                                 static_cast<std::uint32_t>(static_cast<std::uint16_t>(high))
                                     << 16);
}
constexpr int ParamLow(MsgParam param) {
    return static_cast<std::uint16_t>(param & 0xFFFF);
}
constexpr int ParamHigh(MsgParam param) {
    return static_cast<std::uint16_t>((param >> 16) & 0xFFFF);
}

template <class T>
constexpr bool kParamType = std::is_integral_v<T> || std::same_as<T, ParamPair> ||
                            (std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>);

template <class T>
MsgParam Pack(T value) {
    static_assert(kParamType<T>, "a parameter is a pointer, an integer or a ParamPair");
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<MsgParam>(value);
    else if constexpr (std::same_as<T, ParamPair>)
        return MakeParam(value.low, value.high);
    else
        return static_cast<MsgParam>(value);
}

template <class T>
T Unpack(MsgParam param) {
    static_assert(kParamType<T>, "a parameter is a pointer, an integer or a ParamPair");
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(param);
    else if constexpr (std::same_as<T, ParamPair>)
        return ParamPair{ParamLow(param), ParamHigh(param)};
    else
        return static_cast<T>(param);
}

// Whether P{a} is well formed: for numbers, whether every value of A fits in P.
template <class P, class A, class = void>
struct FitsWhole : std::false_type {};
template <class P, class A>
struct FitsWhole<P, A, std::void_t<decltype(P{std::declval<A>()})>> : std::true_type {};

template <class A>
constexpr bool kNumber =
    std::is_integral_v<std::remove_cvref_t<A>> || std::is_enum_v<std::remove_cvref_t<A>>;

// What a sender may pass for a parameter of type P: P itself, a pointer that converts to P
// without a cast (a derived class, an added const, an array, nullptr), or an integer or
// plain enum that fits P whatever its value.
template <class A, class P>
constexpr bool kPacksAs = kParamType<P> &&
                          (std::same_as<std::remove_cvref_t<A>, P> ||
                           (std::is_pointer_v<P> && std::is_convertible_v<A, P>) ||
                           (std::is_integral_v<P> && kNumber<A> && FitsWhole<P, A>::value));

template <class... P, class... A>
constexpr bool FitAll(std::tuple<P...> *, std::tuple<A...> *) {
    if constexpr (sizeof...(P) != sizeof...(A))
        return false;
    else
        return (kPacksAs<A, P> && ...);
}

// Every parameter of Params is given, in order, as something kPacksAs lets through.
template <class Params, class... A>
constexpr bool kArgumentsFit = FitAll(static_cast<Params *>(nullptr),
                                      static_cast<std::tuple<A...> *>(nullptr));

template <class Params>
struct AllValues;
template <class... P>
struct AllValues<std::tuple<P...>> : std::bool_constant<(!std::is_pointer_v<P> && ...)> {};

// The parameter types a handler's function takes, as written, without references or const.
// None for a function whose parameters are not written out (a generic lambda).
template <class F, class = void>
struct CallSignature {};
template <class F>
struct CallSignature<F, std::void_t<decltype(&F::operator())>>
    : CallSignature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct CallSignature<R (C::*)(A...) const> {
    using Args = std::tuple<std::remove_cvref_t<A>...>;
    using Result = R;
};
template <class C, class R, class... A>
struct CallSignature<R (C::*)(A...)> : CallSignature<R (C::*)(A...) const> {};

// A handler returns nothing (its sender gets 0) or what its sender gets back.
template <class R, class Result>
constexpr bool kReturns = std::is_void_v<R> || std::is_convertible_v<R, Result>;

template <class M, class F, class = void>
struct Handles : std::false_type {};
template <class M, class F>
struct Handles<M, F, std::void_t<typename CallSignature<F>::Args>>
    : std::bool_constant<std::is_same_v<typename CallSignature<F>::Args, typename M::ParamTypes> &&
                         kReturns<typename CallSignature<F>::Result, typename M::Result>> {};

struct MessageAccess {
    static ReceivedMessage received(int number, MsgParam p1, MsgParam p2) {
        return ReceivedMessage(number, p1, p2);
    }
    static MsgParam param(const ReceivedMessage &message, std::size_t index) {
        return index == 0 ? message.p1_ : message.p2_;
    }
    static const std::shared_ptr<Endpoint> &endpoint(const WindowHandle &window) {
        return window.endpoint_;
    }
};

template <class M, class... A>
std::pair<MsgParam, MsgParam> PackAll(A &&...args) {
    using Params = typename M::ParamTypes;
    MsgParam packed[2] = {0, 0};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((packed[I] = Pack<std::tuple_element_t<I, Params>>(
              std::tuple_element_t<I, Params>{std::forward<A>(args)})),
         ...);
    }
    (std::index_sequence_for<A...>{});
    return {packed[0], packed[1]};
}

template <class M, class F>
MsgResult Call(F &handler, const ReceivedMessage &message) {
    using Params = typename M::ParamTypes;
    auto invoke = [&]<std::size_t... I>(std::index_sequence<I...>)->decltype(auto) {
        return handler(
            Unpack<std::tuple_element_t<I, Params>>(MessageAccess::param(message, I))...);
    };
    constexpr auto indices = std::make_index_sequence<std::tuple_size_v<Params>>{};
    if constexpr (std::is_void_v<decltype(invoke(indices))>) {
        invoke(indices);
        return 0;
    } else {
        return Pack<typename M::Result>(invoke(indices));
    }
}

template <int... Numbers>
constexpr bool Distinct() {
    const int numbers[] = {Numbers..., 0};
    for (std::size_t i = 0; i < sizeof...(Numbers); ++i)
        for (std::size_t j = i + 1; j < sizeof...(Numbers); ++j)
            if (numbers[i] == numbers[j])
                return false;
    return true;
}

} // namespace detail

// `args` are the parameters message M carries (platform/Messages.h), in order.
template <class M, class... A>
concept SendableWith = detail::kArgumentsFit<typename M::ParamTypes, A...>;

// ... and M carries no pointer: what it points at could be gone by the time a posted
// message is handled.
template <class M, class... A>
concept PostableWith = SendableWith<M, A...> && detail::AllValues<typename M::ParamTypes>::value;

// F takes exactly the parameters M carries, in order, and returns nothing or M's Result.
template <class M, class F>
concept HandledBy = detail::Handles<M, F>::value;

// Sends `message` with exactly the parameters it carries and returns what the handler
// returned, or a zero Result if the window is gone. A text is copied by the handler (the
// status text before the send returns even from another thread), so it may be freed at once.
template <class M, class... A>
typename M::Result SendMsg(const WindowHandle &window, M message,
                           A &&...args) requires SendableWith<M, A...> {
    (void)message;
    static_assert(!M::coalesced || std::is_same_v<typename M::ParamTypes, std::tuple<const char *>>,
                  "a coalesced message carries one text");
    const auto [p1, p2] = detail::PackAll<M>(std::forward<A>(args)...);
    const MsgResult result = detail::SendRaw(window, M::number, p1, p2, M::coalesced);
    return detail::Unpack<typename M::Result>(result);
}

// Queues `message`; false if the window is gone. Only messages that carry values may be
// posted.
template <class M, class... A>
bool PostMsg(const WindowHandle &window, M message, A &&...args) requires PostableWith<M, A...> {
    (void)message;
    const auto [p1, p2] = detail::PackAll<M>(std::forward<A>(args)...);
    return detail::PostRaw(window, M::number, p1, p2);
}

// One row of a window's message table: `handler` takes exactly the parameters `message`
// carries, and returns nothing or what its sender gets back.
template <class M, class F>
struct MessageRow {
    F handler;
};

template <class M, class F>
MessageRow<M, F> OnMessage(M message, F handler) requires HandledBy<M, F> {
    (void)message;
    return {std::move(handler)};
}

// Runs the row for `message`, if the table has one; 0 otherwise. The numbers of one table
// must differ: sets of messages that share numbers belong to different windows.
template <class... M, class... F>
MsgResult DispatchMessage(const ReceivedMessage &message, MessageRow<M, F>... rows) {
    static_assert(detail::Distinct<M::number...>(),
                  "DispatchMessage: two rows for one number (messages of two sets)");
    MsgResult result = 0;
    (void)((message.number() == M::number &&
            (result = detail::Call<M>(rows.handler, message), true)) ||
           ...);
    return result;
}
