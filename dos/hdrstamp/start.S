# Entry of hdrstamp.exe (tiny model: code, data and stack share one
# segment), linked by the same script as mirax.exe.
#
# DOS enters with CS:IP from the header, DS = ES = the program segment
# prefix (PSP) and SS:SP = CS:0000. This code runs on any 8086: it builds
# the program's own segment and stack and checks the processor
# (start.inc). The compiled code uses 32-bit operands, so on an 8086 or
# 286 the program says so on standard error and returns 1, touching no
# file. On a 386 it clears the BSS and the stack, copies the command tail
# (PSP bytes 80h..FFh: its length, then the text up to a carriage return)
# and calls hdrstamp_dos_main, whose result is the return code.

    .include "start.inc"
    .set HDRSTAMP_COMMAND_TAIL_BYTES, 128

    .arch i8086
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    set_up_tiny_model
.ifdef HDRSTAMP_OLD_CPU
    jmp before_386   # test build: the path of an 8086 or a 286
.endif

    jump_unless_386 before_386

    clear_bss_and_stack

    mov %bx, %ds   # the command tail from the PSP
    mov $0x80, %si
    mov $hdrstamp_command_tail, %di
    mov $HDRSTAMP_COMMAND_TAIL_BYTES, %cx
    rep movsb
    mov %cs, %ax
    mov %ax, %ds

    calll hdrstamp_dos_main
    mov $0x4C, %ah
    int $0x21

    .arch i8086
before_386:
    mov $0x40, %ah   # write to standard error
    mov $2, %bx
    mov $old_cpu_message_end - old_cpu_message, %cx
    mov $old_cpu_message, %dx
    int $0x21
    mov $0x4C01, %ax
    int $0x21

    .section .rodata
old_cpu_message:
    .ascii "hdrstamp: needs a 386 or later processor\r\n"
old_cpu_message_end:

    .section .bss
    .globl hdrstamp_command_tail
hdrstamp_command_tail:
    .skip HDRSTAMP_COMMAND_TAIL_BYTES
