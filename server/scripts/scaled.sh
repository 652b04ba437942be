# The scaled set-up; sourced by start.sh, stop.sh and reset.sh after
# common.sh, not run. Several Strapi instances (VESK_SCALED_INSTANCES, default
# 2) share one PostgreSQL 15 database, the data folder (signing secrets) and
# the public folder (uploads); nginx listens on the deployment URL's address
# and spreads the requests over them. Files, in the run folder:
#
#   scaled/postgres/           the cluster: data/, socket/ (no TCP port), postgres.log
#   scaled/db-password         the database password, generated once (0600)
#   scaled/proxy-secret        the secret nginx adds to every request it passes on, so
#                              the instances believe its X-Forwarded-For (0600, generated once)
#   scaled/instance-N.{pid,port,log}
#   scaled/nginx/              nginx.conf (written at each start), nginx.pid, logs, temp/
#
# PostgreSQL refuses to run as root: as root the cluster belongs to the
# postgres user, and nginx's workers run as nobody. Where those users cannot
# reach the run folder (a home folder closed to others) or the socket's path
# would be too long, the cluster and the proxy's temp files live in a folder
# under /var/tmp instead, linked from the run folder.

PG_BIN="${VESK_PG_BIN:-/usr/lib/postgresql/15/bin}"
NGINX="${VESK_NGINX:-/usr/sbin/nginx}"
SCALED_INSTANCES="${VESK_SCALED_INSTANCES:-2}"
PG_HOME="$SCALED_DIR/postgres"
NGINX_DIR="$SCALED_DIR/nginx"
DB_PASSWORD_FILE="$SCALED_DIR/db-password"
PROXY_SECRET_FILE="$SCALED_DIR/proxy-secret"
DB_NAME=vesk
DB_USER=vesk

is_root() { [[ $(id -u) -eq 0 ]]; }

as_postgres() {
  if is_root; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}

# owned_dir LINK USER: prints a folder for USER's files at LINK (made, owned
# by USER when root, mode 700), or under /var/tmp with LINK pointing to it.
owned_dir() {
  local link="$1" user="$2" dir
  [[ -L "$link" && ! -e "$link" ]] && rm -f "$link"
  if [[ -e "$link" ]]; then
    realpath "$link"
    return 0
  fi
  mkdir -p "$(dirname "$link")"
  if { ! is_root || runuser -u "$user" -- test -x "$(dirname "$link")"; } && (( ${#link} < 70 )); then
    mkdir "$link"
    dir="$link"
  else
    dir="$(mktemp -d /var/tmp/vesk-story-server.XXXXXX)"
    ln -s "$dir" "$link"
  fi
  chmod 700 "$dir"
  if is_root; then chown "$user:" "$dir"; fi
  echo "$dir"
}

pg_user() { if is_root; then echo postgres; else id -un; fi; }
pg_home() { owned_dir "$PG_HOME" "$(pg_user)"; }
# The cluster's folder as the postgres user must name it: through no link
# whose folder that user may not enter.
pg_dir() { realpath -m "$PG_HOME"; }
pg_runs() { [[ -f "$PG_HOME/data/postmaster.pid" ]] && as_postgres "$PG_BIN/pg_ctl" -D "$(pg_dir)/data" status >/dev/null 2>&1; }
db_password() { cat "$DB_PASSWORD_FILE"; }

# new_secret FILE: 48 random hex characters into FILE (0600) unless it has some.
new_secret() {
  [[ -s "$1" ]] && return 0
  (umask 077; node -e 'process.stdout.write(require("crypto").randomBytes(24).toString("hex"))' >"$1")
}

psql_db() {  # psql_db DATABASE SQL
  PGPASSWORD="$(db_password)" "$PG_BIN/psql" -X -q -tA -v ON_ERROR_STOP=1 \
    -h "$(pg_dir)/socket" -U "$DB_USER" -d "$1" -c "$2"
}

pg_start() {
  local home
  home="$(pg_home)"
  new_secret "$DB_PASSWORD_FILE"
  if [[ ! -f "$home/data/PG_VERSION" ]]; then
    echo "start: initialising the PostgreSQL cluster in $home"
    rm -rf "$home/data"
    (umask 077; db_password >"$home/pwfile")
    if is_root; then chown postgres: "$home/pwfile"; fi
    if ! as_postgres "$PG_BIN/initdb" -D "$home/data" -U "$DB_USER" --pwfile="$home/pwfile" \
         --auth=scram-sha-256 -E UTF8 --locale=C >"$home/initdb.log" 2>&1; then
      rm -f "$home/pwfile"
      tail -n 20 "$home/initdb.log" >&2
      die "initdb failed (log $home/initdb.log)"
    fi
    rm -f "$home/pwfile"
    as_postgres mkdir -p "$home/socket"
    # Only the socket in the cluster's own folder: no TCP port to collide with.
    as_postgres tee -a "$home/data/postgresql.conf" >/dev/null <<CONF

# vesk: scaled story server
listen_addresses = ''
unix_socket_directories = '$home/socket'
max_connections = 60
shared_buffers = 32MB
CONF
  fi
  if ! pg_runs; then
    as_postgres "$PG_BIN/pg_ctl" -D "$home/data" -l "$home/postgres.log" -w -t 60 -s start ||
      { tail -n 20 "$home/postgres.log" >&2; die "PostgreSQL did not start (log $home/postgres.log)"; }
  fi
  if [[ "$(psql_db postgres "SELECT 1 FROM pg_database WHERE datname = '$DB_NAME'")" != 1 ]]; then
    psql_db postgres "CREATE DATABASE $DB_NAME"
  fi
}

pg_stop() {
  pg_runs || return 0
  as_postgres "$PG_BIN/pg_ctl" -D "$(pg_dir)/data" -m fast -w -t 60 -s stop
}

# The instances started here: 1 to VESK_SCALED_INSTANCES, and any other with a pid file.
instance_numbers() {
  { seq 1 "$SCALED_INSTANCES"
    for f in "$SCALED_DIR"/instance-*.pid; do [[ -e "$f" ]] && basename "$f" .pid | cut -d- -f2; done
  } | sort -nu
}

instance_pid() {  # prints the pid of instance $1 if it runs
  local pid
  pid="$(cat "$SCALED_DIR/instance-$1.pid" 2>/dev/null || true)"
  if pid_runs "$pid" strapi; then echo "$pid"; fi
}

instance_start() {  # instance_start N
  local n="$1" pid port
  pid="$(instance_pid "$n")"
  port="$(cat "$SCALED_DIR/instance-$n.port" 2>/dev/null || true)"
  if [[ -z "$pid" ]]; then
    # Keep the port nginx knows when it is still free.
    if [[ ! "$port" =~ ^[0-9]+$ ]] || ! node -e '
        const s = require("net").createServer().once("error", () => process.exit(1));
        s.listen(Number(process.argv[1]), "127.0.0.1", () => s.close());' "$port"; then
      port="$(free_port)"
    fi
    echo "$port" >"$SCALED_DIR/instance-$n.port"
    # The secrets reach the instance as file names: never on a command line.
    launch_strapi "$SCALED_DIR/instance-$n.pid" "$SCALED_DIR/instance-$n.log" 127.0.0.1 "$port" \
      DATABASE_CLIENT=postgres DATABASE_HOST="$(pg_dir)/socket" DATABASE_PORT=5432 \
      DATABASE_NAME="$DB_NAME" DATABASE_USERNAME="$DB_USER" DATABASE_PASSWORD_FILE="$DB_PASSWORD_FILE" \
      VESK_PROXY_SECRET_FILE="$PROXY_SECRET_FILE"
    pid="$(cat "$SCALED_DIR/instance-$n.pid")"
  fi
  wait_answers "http://127.0.0.1:$port" "$pid" "$SCALED_DIR/instance-$n.log" ||
    die "instance $n did not start"
}

nginx_pid() {
  local pid
  pid="$(cat "$NGINX_DIR/nginx.pid" 2>/dev/null || true)"
  if pid_runs "$pid" nginx; then echo "$pid"; fi
}

nginx_write_conf() {
  local servers="" n temp user_line=""
  for n in $(seq 1 "$SCALED_INSTANCES"); do
    servers+="    server 127.0.0.1:$(cat "$SCALED_DIR/instance-$n.port") max_fails=1 fail_timeout=10s;"$'\n'
  done
  mkdir -p "$NGINX_DIR"
  temp="$(owned_dir "$NGINX_DIR/temp" "$(if is_root; then echo nobody; else id -un; fi)")"
  if is_root; then user_line="user nobody nogroup;"; fi
  # Connections: as many as the host lets a worker open files, two per
  # proxied connection (the client's and the instance's), at most 16384.
  local nofile connections
  nofile="$(ulimit -Hn)"
  [[ "$nofile" =~ ^[0-9]+$ ]] || nofile=65536
  (( nofile > 65536 )) && nofile=65536
  connections=$(( nofile / 2 > 16384 ? 16384 : nofile / 2 ))
  (( connections < 512 )) && connections=512
  # The upload limit (lib/upload-limit.js) and a megabyte for the form around the file.
  local upload_bytes upload_mb upload_limit_text refusal_conf
  upload_bytes="$(node -e 'process.stdout.write(String(require(process.argv[1]).uploadSizeLimit()))' \
    "$SERVER_DIR/lib/upload-limit.js")"
  upload_mb="$(( upload_bytes / 1048576 + 1 ))m"
  upload_limit_text="$(node -e 'const b = Number(process.argv[1]); process.stdout.write(Math.round(b / 104857.6) / 10 + " MB")' "$upload_bytes")"
  # A refused body: the answer, then the connection closed; what the client
  # still sends is read and dropped for at most a second, never stored.
  refusal_conf='default_type application/json; keepalive_timeout 0; lingering_time 1s; lingering_timeout 1s;'
  # What every request passed on carries (a location that sets a header of
  # its own repeats them all).
  local proxy_headers
  proxy_headers="proxy_set_header Connection \"\"; proxy_set_header Host \$http_host;
    proxy_set_header X-Forwarded-For \$remote_addr; proxy_set_header X-Forwarded-Proto \$scheme;
    proxy_set_header X-Vesk-Proxy-Secret $(cat "$PROXY_SECRET_FILE");"
  # The file holds the proxy's secret: for its owner only.
  (umask 077; cat >"$NGINX_DIR/nginx.conf.new") <<CONF
# Written by server/scripts/start.sh --scaled at each start.
$user_line
worker_processes 2;
worker_rlimit_nofile $nofile;
pid $NGINX_DIR/nginx.pid;
error_log $NGINX_DIR/error.log warn;
events { worker_connections $connections; }

http {
  # Which instance answered each request, and what it said.
  log_format upstream '\$remote_addr [\$time_iso8601] "\$request" \$status \$body_bytes_sent '
                      'upstream=\$upstream_addr upstream_status=\$upstream_status time=\$request_time';
  access_log $NGINX_DIR/access.log upstream;
  client_body_temp_path $temp/body;
  proxy_temp_path $temp/proxy;
  fastcgi_temp_path $temp/fastcgi;
  uwsgi_temp_path $temp/uwsgi;
  scgi_temp_path $temp/scgi;
  # Bodies: 1 MB at most (what the instances' body parser takes), uploads
  # up to the upload limit (their location below).
  client_max_body_size 1m;
  client_body_buffer_size 1m;

  # Slow clients are cut in seconds: a request's headers must arrive within
  # 5 s, and a body or an answer may not stall for more than 15 s between
  # two reads or writes; an idle keep-alive connection closes after 15 s.
  client_header_timeout 5s;
  client_body_timeout 15s;
  send_timeout 15s;
  keepalive_timeout 15s;
  reset_timedout_connection on;

  # Per client address: at most 256 requests at once, and 200 a second with
  # bursts of 2000 (the app's lists and pictures, and a test run of many apps
  # on one machine, stay far below); above that 429.
  limit_conn_zone \$binary_remote_addr zone=per_client_conn:10m;
  limit_req_zone \$binary_remote_addr zone=per_client_req:10m rate=200r/s;
  limit_conn_status 429;
  limit_req_status 429;
  limit_conn per_client_conn 256;

  # An upload request names its account in a bearer token; one without is
  # refused before its body is read.
  map \$http_authorization \$vesk_upload_token {
    "~*^Bearer[ \\t]+[^ \\t]+[ \\t]*\$" 1;
    default 0;
  }

  upstream story {
$servers    keepalive 16;
  }
  # Logins (the app's and the admin panel's) from one address go to one
  # instance while it lives, so its rate limit sees them all.
  upstream story_login {
    hash \$remote_addr consistent;
$servers  }

  server {
    listen $HOST:$PORT backlog=4096;
    proxy_http_version 1.1;
    # The client's own address, never one the client sent; the instances
    # believe it only with this set-up's secret (src/middlewares/client-address.js).
    $proxy_headers
    proxy_connect_timeout 2s;
    proxy_read_timeout 300s;
    proxy_send_timeout 300s;
    # A request that never reached an instance, or a read that failed, goes to
    # the next one; a create or an upload already sent is not sent twice.
    proxy_next_upstream error timeout;
    # The web app (its files and config.json): the instances choose the
    # encoding and set the caching, isolation and policy headers; passed on
    # as they are, never compressed twice.
    location /app/ {
      limit_req zone=per_client_req burst=2000 nodelay;
      proxy_pass http://story;
      gzip off;
    }

    location / { limit_req zone=per_client_req burst=2000 nodelay; proxy_pass http://story; }
    # Uploads (the app's, the admin panel's media library): before a byte of
    # the body is read, a request without a token is answered 403 here, and
    # one whose token names no account 401 after an instance checked it
    # (/_vesk/upload-auth); both close the connection, in the instances' own
    # JSON shape. Only then is the body read, up to the upload limit.
    location ~ ^/(api/)?upload/?\$ {
      client_max_body_size $upload_mb;
      limit_req zone=per_client_req burst=2000 nodelay;
      error_page 401 @upload_unauthorized;
      # "=": the answer's status is the named location's (403, or 413 for a full quota).
      error_page 403 = @upload_forbidden;
      error_page 413 @upload_too_large;
      error_page 429 @too_many;
      if (\$vesk_upload_token = 0) { return 403; }
      auth_request /_vesk/upload-auth;
      auth_request_set \$vesk_refusal \$upstream_http_x_vesk_refusal;
      auth_request_set \$vesk_refusal_message \$upstream_http_x_vesk_refusal_message;
      proxy_pass http://story;
    }
    location = /_vesk/upload-auth {
      internal;
      # The upload's headers only: its announced length is the upload location's to judge.
      client_max_body_size 0;
      proxy_method GET;
      proxy_pass_request_body off;
      $proxy_headers
      proxy_set_header Content-Length "";
      proxy_set_header Content-Type "";
      proxy_set_header X-Vesk-Upload-Length \$content_length;
      proxy_pass http://story;
    }
    location @upload_forbidden {
      $refusal_conf
      # The instance's message (its own text, plain ASCII) when the quota is full.
      if (\$vesk_refusal = quota) {
        return 413 '{"data":null,"error":{"status":413,"name":"PayloadTooLargeError","message":"\$vesk_refusal_message","details":{}}}';
      }
      return 403 '{"data":null,"error":{"status":403,"name":"ForbiddenError","message":"Forbidden","details":{}}}';
    }
    location @upload_unauthorized {
      $refusal_conf
      return 401 '{"data":null,"error":{"status":401,"name":"UnauthorizedError","message":"Missing or invalid credentials","details":{}}}';
    }
    location @upload_too_large {
      $refusal_conf
      return 413 '{"data":null,"error":{"status":413,"name":"PayloadTooLargeError","message":"The file is larger than the upload limit of $upload_limit_text.","details":{}}}';
    }
    # A client over its share, in the instances' JSON shape: the app reads
    # the status and Retry-After, a person the message.
    error_page 429 @too_many;
    location @too_many {
      default_type application/json;
      add_header Retry-After 1 always;
      return 429 '{"data":null,"error":{"status":429,"name":"RateLimitError","message":"Too many requests from this address; try again in a moment.","details":{}}}';
    }
    # Any other body above 1 MB.
    error_page 413 @too_large;
    location @too_large {
      $refusal_conf
      return 413 '{"data":null,"error":{"status":413,"name":"PayloadTooLargeError","message":"The request body is larger than 1 MB.","details":{}}}';
    }
    location = /api/auth/local { limit_req zone=per_client_req burst=2000 nodelay; proxy_pass http://story_login; }
    location = /admin/login { limit_req zone=per_client_req burst=2000 nodelay; proxy_pass http://story_login; }
    # The health check is not counted against a client's requests.
    location = /_health { proxy_pass http://story; }
  }
}
CONF
  mv -f "$NGINX_DIR/nginx.conf.new" "$NGINX_DIR/nginx.conf"
}

nginx_start() {
  local pid
  nginx_write_conf
  "$NGINX" -q -t -p "$NGINX_DIR" -c "$NGINX_DIR/nginx.conf" -e "$NGINX_DIR/error.log" 2>&1 ||
    die "the proxy's configuration does not load ($NGINX_DIR/nginx.conf)"
  pid="$(nginx_pid)"
  if [[ -n "$pid" ]]; then
    kill -HUP "$pid"
  else
    "$NGINX" -p "$NGINX_DIR" -c "$NGINX_DIR/nginx.conf" -e "$NGINX_DIR/error.log" ||
      die "nginx did not start (log $NGINX_DIR/error.log)"
  fi
}

# True when any part of the scaled set-up runs here.
scaled_runs() {
  [[ -d "$SCALED_DIR" ]] || return 1
  [[ -n "$(nginx_pid)" ]] && return 0
  local n
  for n in $(instance_numbers); do [[ -n "$(instance_pid "$n")" ]] && return 0; done
  pg_runs
}

need_scaled_tools() {
  [[ -x "$PG_BIN/initdb" && -x "$PG_BIN/pg_ctl" ]] ||
    die "PostgreSQL 15 is not installed in $PG_BIN (scripts/install-deps.sh at the repo root installs it)"
  [[ -x "$NGINX" ]] || die "nginx is not installed (scripts/install-deps.sh at the repo root installs it)"
  if is_root; then
    id postgres >/dev/null 2>&1 || die "there is no postgres user (the postgresql-15 package makes it)"
  fi
}

# Starts what is not running yet (a killed instance comes back) and waits.
scaled_start() {
  need_scaled_tools
  [[ -z "$(server_pid)" ]] || die "the single server runs here (pid $(server_pid)); stop it with scripts/stop.sh first"
  [[ "$SCALED_INSTANCES" =~ ^[1-9][0-9]?$ ]] || die "VESK_SCALED_INSTANCES must be a number from 1 to 99"
  if [[ -z "$(nginx_pid)" ]] && answers "$URL"; then
    die "something else already answers at $URL"
  fi
  mkdir -p "$SCALED_DIR"
  unset DATABASE_URL DATABASE_SCHEMA DATABASE_SSL DATABASE_FILENAME
  pg_start
  # Generated before the instances start, so they all sign with the same keys.
  node -e 'require(process.argv[1]).load()' "$SERVER_DIR/lib/secrets.js"
  new_secret "$PROXY_SECRET_FILE"
  # One after the other: the first one creates the schema and seeds.
  local n
  for n in $(seq 1 "$SCALED_INSTANCES"); do instance_start "$n"; done
  nginx_start
  local deadline=$(( $(date +%s) + 20 ))
  until answers "$URL"; do
    (( $(date +%s) < deadline )) || die "no answer through the proxy at $URL (log $NGINX_DIR/error.log)"
    sleep 0.2
  done
  echo "story server running at $URL (scaled: $SCALED_INSTANCES instances on PostgreSQL behind nginx, logs in $SCALED_DIR)"
}

scaled_stop() {
  local pid n
  pid="$(nginx_pid)"
  if [[ -n "$pid" ]]; then stop_pid "$pid" nginx; fi
  rm -f "$NGINX_DIR/nginx.pid"
  for n in $(instance_numbers); do
    pid="$(instance_pid "$n")"
    if [[ -n "$pid" ]]; then stop_pid "$pid" "instance $n"; fi
    rm -f "$SCALED_DIR/instance-$n.pid"
  done
  pg_stop
  echo "story server stopped (scaled set-up)"
}

# Deletes the cluster (the scaled set-up's stories) and its password.
scaled_remove_cluster() {
  local link target
  ! pg_runs || die "PostgreSQL still runs on the cluster in $(pg_dir); not removed"
  for link in "$PG_HOME" "$NGINX_DIR/temp"; do
    if [[ -L "$link" ]]; then
      target="$(realpath -m "$link")"
      [[ "$target" == /var/tmp/vesk-story-server.* ]] && rm -rf "$target"
      rm -f "$link"
    fi
    rm -rf "$link"
  done
  rm -f "$DB_PASSWORD_FILE" "$PROXY_SECRET_FILE"
}
