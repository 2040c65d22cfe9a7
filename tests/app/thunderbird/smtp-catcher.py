# An SMTP server on 127.0.0.1 that keeps every mail it is given, for the end-to-end test with
# the real Thunderbird. It listens on a free port and writes that port to <folder>/port; mail n
# goes to <folder>/<n>.eml, its decoded subject to <n>.subject and the contents of each
# attachment, one after the other, to <n>.attachment (written last).
#   /usr/bin/python3 smtp-catcher.py <folder>
import asyncore
import email
import email.policy
import os
import sys
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import smtpd

folder = sys.argv[1]


def write(name, data):
    path = os.path.join(folder, name)
    with open(path + ".part", "wb") as out:
        out.write(data)
    os.rename(path + ".part", path)


class Catcher(smtpd.SMTPServer):
    count = 0

    def process_message(self, peer, mailfrom, rcpttos, data, **kwargs):
        Catcher.count += 1
        n = Catcher.count
        write("%d.eml" % n, data)
        message = email.message_from_bytes(data, policy=email.policy.default)
        write("%d.subject" % n, str(message["subject"]).encode("utf-8"))
        attachments = b"".join(part.get_payload(decode=True) for part in message.iter_attachments())
        write("%d.attachment" % n, attachments)


server = Catcher(("127.0.0.1", 0), None, decode_data=False)
write("port", str(server.socket.getsockname()[1]).encode())
asyncore.loop()
