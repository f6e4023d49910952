/* A MODBUS slave for the tests and the benchmark, built on libmodbus:
 *   modbus_slave rtu DEVICE BAUD   slave 1 on a serial device (a pty end), even parity
 *   modbus_slave tcp               on 127.0.0.1, a free port printed on standard output
 * Holding and input registers 0 to 99 hold 1000 plus their address, coils
 * and discrete inputs 0 to 99 alternate from 1; beyond them the slave
 * answers exception 2. It serves until it is killed. */
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <modbus/modbus.h>

static modbus_mapping_t* makeMapping(void) {
  modbus_mapping_t* mapping = modbus_mapping_new(100, 100, 100, 100);
  if (mapping == NULL) return NULL;
  for (int i = 0; i < 100; ++i) {
    mapping->tab_registers[i] = (uint16_t)(1000 + i);
    mapping->tab_input_registers[i] = (uint16_t)(1000 + i);
    mapping->tab_bits[i] = (uint8_t)(i % 2 == 0);
    mapping->tab_input_bits[i] = (uint8_t)(i % 2 == 0);
  }
  return mapping;
}

static int serve(modbus_t* ctx, modbus_mapping_t* mapping) {
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  for (;;) {
    const int size = modbus_receive(ctx, query);
    if (size > 0) {
      modbus_reply(ctx, query, size, mapping);
    } else if (size == -1 && errno != EMBBADCRC && errno != EMBBADDATA && errno != EINTR) {
      return 1;
    }
  }
}

int main(int argc, char** argv) {
  modbus_mapping_t* mapping = makeMapping();
  if (mapping == NULL) return 1;
  if (argc == 4 && strcmp(argv[1], "rtu") == 0) {
    modbus_t* ctx = modbus_new_rtu(argv[2], atoi(argv[3]), 'E', 8, 1);
    if (ctx == NULL || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
      fprintf(stderr, "modbus_slave: %s: %s\n", argv[2], modbus_strerror(errno));
      return 1;
    }
    puts("ready");
    fflush(stdout);
    return serve(ctx, mapping);
  }
  if (argc == 2 && strcmp(argv[1], "tcp") == 0) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", 0);
    const int listener = ctx == NULL ? -1 : modbus_tcp_listen(ctx, 1);
    struct sockaddr_in bound;
    socklen_t size = sizeof bound;
    if (listener < 0 || getsockname(listener, (struct sockaddr*)&bound, &size) != 0) {
      fprintf(stderr, "modbus_slave: tcp: %s\n", modbus_strerror(errno));
      return 1;
    }
    printf("%d\n", ntohs(bound.sin_port));
    fflush(stdout);
    /* One client after another, each served until it leaves. */
    for (;;) {
      int socket = listener;
      if (modbus_tcp_accept(ctx, &socket) < 0) return 1;
      serve(ctx, mapping);
      modbus_close(ctx);
    }
  }
  fprintf(stderr, "usage: modbus_slave rtu DEVICE BAUD | modbus_slave tcp\n");
  return 2;
}
