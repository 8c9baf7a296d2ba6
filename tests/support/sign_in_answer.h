#pragma once

#include "platform/signin/sign_in_service.h"

#include <QSignalSpy>

// What a sign-in reply answered, once it has.
struct SignInAnswer {
    SignInReply::Outcome outcome = SignInReply::Pending;
    QString reason;
    QString token;
};

// Waits (up to 20 s) for reply to finish and gives its answer.
inline SignInAnswer answerOf(SignInReply *reply)
{
    SignInAnswer answer;
    QObject::connect(reply, &SignInReply::finished, reply, [&answer, reply] {
        answer = {reply->outcome(), reply->reason(), reply->token()};
    });
    QSignalSpy(reply, &SignInReply::finished).wait(20000);
    return answer;
}
