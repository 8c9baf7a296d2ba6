// A real OpenID Connect server for the sign-in tests, on 127.0.0.1 and a
// free port, printed as "ISSUER <url>" once it listens. Its password grant
// accepts only the password "correct horse"; the user names "bare-401" and
// "server-error" get a body-less 401 and a 503. Its userinfo endpoint
// refuses tokens listed in the file named by REVOKED_TOKENS_FILE.
import { readFileSync } from 'node:fs';

// The pinned package installed by scripts/setup under third_party/.
const { OAuth2Server } = await import(
    new URL('../../third_party/node_modules/oauth2-mock-server/dist/index.mjs', import.meta.url));

const server = new OAuth2Server();
await server.issuer.keys.generate('RS256');

server.service.on('beforeResponse', (response, req) => {
    if (req.body.grant_type !== 'password')
        return;
    if (req.body.username === 'bare-401') {
        response.statusCode = 401;
        response.body = '';
    } else if (req.body.username === 'server-error') {
        response.statusCode = 503;
        response.body = { error: 'temporarily_unavailable' };
    } else if (req.body.password !== 'correct horse') {
        response.statusCode = 400;
        response.body = { error: 'invalid_grant' };
    }
});

server.service.on('beforeUserinfo', (response, req) => {
    const token = (req.headers.authorization ?? '').replace(/^Bearer /, '');
    let revoked = [];
    try {
        revoked = readFileSync(process.env.REVOKED_TOKENS_FILE ?? '', 'utf8').split('\n');
    } catch {
        // no file: nothing revoked
    }
    if (!token || revoked.includes(token)) {
        response.statusCode = 401;
        response.body = { error: 'invalid_token' };
    }
});

await server.start(0, '127.0.0.1');
console.log(`ISSUER ${server.issuer.url}`);
process.on('SIGTERM', async () => {
    await server.stop();
    process.exit(0);
});
