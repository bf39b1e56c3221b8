# Entry of mirax.exe (tiny model: code, data and stack share one segment).
#
# DOS enters with CS:IP from the header, DS = ES = the program segment
# prefix and SS:SP = CS:0000 (the header declares no stack). This code runs
# on any 8086: it builds the program's own segment and stack, then checks
# the processor exactly as the intro does (start.inc). Anything older
# than a 386 cannot run the intro's compiled code, which uses 32-bit
# operands, so it gets the exit screen from here. Only after the check do
# 386 instructions appear.

    .include "start.inc"

    .arch i8086
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    set_up_tiny_model
    mov %bx, dos_psp_segment
.ifdef DOS_PROBE_OLD_CPU
    jmp exit_screen_8086         # test build: the path of an 8086 or a 286
.endif

    jump_unless_386 exit_screen_8086

    clear_bss_and_stack

    mov $__init_array_start, %si   # static constructors, if any
1:  cmp $__init_array_end, %si
    jae 2f
    movl (%si), %eax
    pushw %si
    calll *%eax
    popw %si
    add $4, %si
    jmp 1b
2:
    calll dos_main   # returns only if the exit call came back
    mov $0x4C, %ah
    int $0x21

   # The exit screen in 8086 code: text mode 3, the credits copied to
   # B800h:0000, the cursor at row 22 column 0, return code 0.
    .arch i8086
exit_screen_8086:
    mov $0x0003, %ax
    int $0x10
    mov %cs, %ax
    mov %ax, %ds
    mov $0xB800, %ax
    mov %ax, %es
    mov $_ZN5mirax11EXIT_SCREENE, %si
    xor %di, %di
    mov $2000, %cx   # 4000 bytes as words
    cld
    rep movsw
    mov $0x02, %ah
    xor %bh, %bh
    mov $0x1600, %dx
    int $0x10
.ifdef DOS_PROBE_OLD_CPU
    .arch i386                   # test build only: record the text screen
    mov %cs, %ax
    mov %ax, %es
    movzwl %sp, %esp
    calll dos_probe_write_screen
    .arch i8086
.endif
    mov $0x4C00, %ax
    int $0x21

    .section .data
    .globl dos_psp_segment
dos_psp_segment:
    .word 0
