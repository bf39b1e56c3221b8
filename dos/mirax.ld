/* mirax.exe and hdrstamp.exe: tiny-model MZ executables. The linker writes
   the 28-byte MZ header itself; the load module is one segment holding code,
   data, BSS and a 1024-byte stack, entered at CS = the load segment,
   IP = _start. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

HEADER_PARAGRAPHS = 6;     /* 96 bytes: bytes 28..95 stay zero */
STACK_BYTES = 1024;

SECTIONS
{
  /* Placed far away in addresses, first in the file. */
  .header 0x100000 : AT(0)
  {
    SHORT(0x5A4D)                                     /* "MZ" */
    SHORT(__file_bytes % 512)                         /* bytes in last page */
    SHORT((__file_bytes + 511) / 512)                 /* 512-byte pages */
    SHORT(0)                                          /* relocations */
    SHORT(HEADER_PARAGRAPHS)
    SHORT((__stack_top - __image_end + 15) / 16)      /* min extra paragraphs */
    SHORT(0xFFFF)                                     /* max extra paragraphs */
    SHORT(0)                                          /* SS: no stack declared */
    SHORT(0)                                          /* SP */
    SHORT(0)                                          /* checksum */
    SHORT(_start)                                     /* IP */
    SHORT(0)                                          /* CS */
    SHORT(0x1C)                                       /* relocation table (empty) */
    SHORT(0)                                          /* overlay */
    . = HEADER_PARAGRAPHS * 16;
  }

  .image 0 : AT(HEADER_PARAGRAPHS * 16)
  {
    *(.text.start)
    *(.text .text.*)
    __text_end = .;
    *(.rodata .rodata.*)
    __rodata_end = .;
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(2);
    __image_end = .;
  }
  __file_bytes = HEADER_PARAGRAPHS * 16 + __image_end;

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    __stack_bottom = .;
    . += STACK_BYTES;
    __stack_top = .;
  }

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame*) *(.group) }
}

ASSERT(__stack_top <= 0xFFFC, "code, data, BSS and the 1024-byte stack do not fit in one 64 KB segment")
